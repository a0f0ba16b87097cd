"""The page-script bundle in the real program: the go-to-URL dialog, toasts,
shortcuts and the page zoom, the drag strip and stylesheets, and what link
clicks, script-made downloads and pop-ups turn into.

The fixture pages (fixtures/page_scripts) report what they see through
probe.js; input is real X key and mouse events."""

import json
import re
import urllib.parse

import harness

PDF_BYTES = (harness.FIXTURES / "page_scripts" / "files" / "report.pdf").read_bytes()
STARTED = "Start downloading~"
SAVED = "Download successful, saved to download directory~"


def style_rules_in(css):
    """The style rules of a stylesheet's source: every block but the at-rules around them."""
    css = re.sub(r"/\*.*?\*/", "", css, flags=re.S)
    return css.count("{") - len(re.findall(r"@[\w-]+[^{;]*\{", css))


# The names the bundle puts on the window, and what each holds there.
BUNDLE_GLOBALS = {
    "showUrlModal": "function", "lumoToast": "function", "lumoWindowTitleTransparent": "boolean",
    "blobToUrlCaches": "object", "setZoom": "function", "zoomCommon": "function", "zoomIn": "function",
    "zoomOut": "function", "handleShortcut": "function", "setDefaultZoom": "function", "isDownloadLink": "function",
    "externalDownLoadLink": "function", "externalTargetLink": "function", "getFilenameFromUrl": "function",
}
# A site's own top-level declarations of a name, each leaving "page" in window.pageValue.
DECLARATIONS = {
    "let": "let {name} = 'page'; window.pageValue = {name};",
    "const": "const {name} = 'page'; window.pageValue = {name};",
    "class": "class {name} {{ static tag = 'page'; }} window.pageValue = {name}.tag;",
    "function": "function {name}() {{ return 'page'; }} window.pageValue = {name}();",
}
# A document that declares one name, then reports whether its script ran and
# whether the bundle still works around it.
DECLARING_PAGE = """<!doctype html>
<html><head><meta charset="utf-8">
<script src="/harness/report.js"></script>
<script>{declaration}</script>
<script>
  window.addEventListener('load', () => {{
    const globals = {{}};
    for (const name of {names}) {{
      const property = Object.getOwnPropertyDescriptor(window, name);
      globals[name] = property ? [typeof property.value, property.writable, property.configurable] : null;
    }}
    window.lumoToast('notice');
    document.dispatchEvent(new KeyboardEvent('keyup', {{ key: '0', ctrlKey: true }}));
    const url = URL.createObjectURL(new Blob(['x']));
    report({key}, {{
      ran: window.pageValue,
      globals,
      toast: Boolean(document.querySelector('#lumo-toasts > .lumo-toast')),
      stored: window.localStorage.getItem('htmlZoom'),
      blobRecorded: window.blobToUrlCaches.get(url) instanceof Blob,
      strip: Boolean(document.getElementById('pack-top-dom')),
      dialog: Boolean(document.getElementById('lumoUrlModal')),
    }});
  }});
</script>
</head><body></body></html>
"""

CONTENT_RULES = style_rules_in((harness.ROOT / "src" / "page_scripts" / "content.css").read_text())
SITES = harness.ROOT / "src" / "page_scripts" / "sites"
SITE_SHEETS = {path.name: path.read_text() for path in sorted(SITES.glob("*.css"))}
# A page that parses each stylesheet it is given and reports how many style rules the browser kept.
PARSING_PAGE = b"""<!doctype html><script src="/harness/report.js"></script><script>
const countStyleRules = (rules) => [...rules].reduce((count, rule) => {
  if (rule.type === CSSRule.STYLE_RULE) return count + 1 + countStyleRules(rule.cssRules);
  return rule.cssRules ? count + countStyleRules(rule.cssRules) : count;
}, 0);
fetch('/sheets.json').then((response) => response.json()).then((sheets) => {
  const kept = {};
  for (const [name, css] of Object.entries(sheets)) {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(css);
    kept[name] = countStyleRules(sheet.cssRules);
  }
  report('kept', kept);
});
</script>"""
# Styles that X's adjustments give generic markup on a wide window; the
# window tests' programs have it for 127.0.0.1 in place of X's hosts.
X_ON_GENERIC_MARKUP = {
    'header[role="banner"]': {"position": "fixed", "left": "0px"},
    'header nav[role="navigation"] a > div > div:last-child': {"opacity": "0"},
    'header nav[role="navigation"] a::after': {"content": '""', "position": "absolute", "right": "-40px"},
    'main[role="main"]': {"align-items": "center", "overflow-x": "hidden"},
}

class PageScriptsTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "page_scripts"

    def start(self, query=None, name=None, first_report="loaded-1"):
        """Starts the program on index.html (with `query`) and waits for the page's first report."""
        if query:
            self.site.route("/", lambda handler: (302, {"Location": f"/index.html?{query}"}, b""))
        else:
            self.site.route("/", lambda handler: (302, {"Location": "/index.html"}, b""))
        program = self.start_program(name, env={"LANG": "C.UTF-8"})
        window = program.wait_window()
        loaded = self.site.wait_report(first_report)
        return program, window, loaded

    def chord(self, window, modifier, key):
        """Holds `modifier` around one key press; the key is released first, as people do."""
        self.x.activate(window)
        self.display.run("xdotool", "keydown", modifier, "key", key, "keyup", modifier)

    def click(self, window, loaded, element_id):
        self.x.click(window, *loaded["links"][element_id])

    def downloads(self):
        return {path.name: path.read_bytes() for path in self.home.downloads.iterdir()}

    def test_bundle_in_the_sites_documents_and_in_a_document_of_another_host(self):
        program, _, loaded = self.start()
        # Every rule of the stylesheet for every document survives the
        # browser's parser (it drops a rule with a selector it cannot read), and
        # no site's adjustments are for these hosts, so .lang is left alone; the
        # stylesheets are adopted, not elements of the page.
        common = {"showUrlModal": "function", "lumoToast": "function", "handleShortcut": "function", "modal": True,
                  "modalHidden": True, "contentRules": CONTENT_RULES, "topPaddingStylesheet": False,
                  "langHidden": False, "rootZoom": "", "stored": None}
        self.assertEqual(loaded, {**loaded, **common, "path": "/index.html", "bridge": "object", "blobRegister": True,
                                  "createElementWrapped": True, "strip": {"lastChild": True, "height": 0},
                                  "styleElements": 1})
        # The frame's host has no page bridge: the event script installs nothing
        # there, while the dialog, the toast and the stylesheets still work.
        frame = self.site.wait_report("frame-loaded-1")
        self.assertEqual(frame, {**frame, **common, "path": "/frame.html", "bridge": "undefined",
                                 "blobRegister": False, "createElementWrapped": False, "strip": None,
                                 "styleElements": 0})
        self.assertEqual(self.site.wait_report("frame-toast-1")["text"], "frame notice")
        self.assertEqual(self.site.wait_report("frame-toast-removed-1"), "frame notice")
        self.assertEqual(program.stop(), 0)

    def test_a_sites_own_declarations_of_the_bundles_names_run_beside_the_bundle(self):
        names = [*BUNDLE_GLOBALS, "shortcuts"]
        cases = [(name, kind) for name in names for kind in DECLARATIONS]

        def declaring_page(handler):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(handler.path).query)
            name, kind = query["name"][0], query["kind"][0]
            page = DECLARING_PAGE.format(declaration=DECLARATIONS[kind].format(name=name),
                                         names=json.dumps(list(BUNDLE_GLOBALS)), key=json.dumps(f"{name} {kind}"))
            return 200, {"Content-Type": "text/html; charset=utf-8"}, page.encode()

        # Each case is a document of its own, in a frame of one page.
        frames = "".join(f'<iframe src="/declares.html?name={name}&kind={kind}"></iframe>' for name, kind in cases)
        self.site.route("/declares.html", declaring_page)
        self.site.route("/", lambda handler: (200, {"Content-Type": "text/html"}, frames.encode()))
        program = self.start_program("harbovane_e2e_transparent", env={"LANG": "C.UTF-8"})
        program.wait_window()
        for name, kind in cases:
            with self.subTest(name=name, kind=kind):
                report = self.site.wait_report(f"{name} {kind}")
                expected_globals = {global_name: [kind_of, True, True]
                                    for global_name, kind_of in BUNDLE_GLOBALS.items() if global_name != name}
                self.assertEqual(report, {**report, "ran": "page", "toast": True, "stored": "100%",
                                          "blobRecorded": True, "strip": True, "dialog": True})
                self.assertEqual({**report["globals"], name: None}, {**expected_globals, name: None})
        self.assertEqual(program.stop(), 0)

    def test_transparent_title_bar_moves_nothing_off_a_mac(self):
        program, _, loaded = self.start(name="harbovane_e2e_transparent")
        self.assertEqual((loaded["langHidden"], loaded["topPaddingStylesheet"], loaded["strip"]["height"]),
                         (False, False, 0))
        self.assertEqual(program.stop(), 0)

    def test_drag_strip_moves_the_window_and_its_double_click_toggles_full_screen(self):
        program, window, _ = self.start("action=sized-strip")
        x, y = self.x.geometry(window)[:2]
        self.x.activate(window)
        self.x.move(window, 300, 10)
        self.display.run("xdotool", "mousedown", "1")

        # The move starts once the page's request has reached the window; the
        # pointer keeps moving until the window follows it.
        def dragged():
            self.display.run("xdotool", "mousemove_relative", "--", "4", "3")
            return self.x.geometry(window)[:2] != (x, y)
        harness.wait_until(dragged, message="the window to move")
        self.display.run("xdotool", "mouseup", "1")

        fullscreen = "_NET_WM_STATE_FULLSCREEN"
        self.x.move(window, 300, 10)
        self.display.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        harness.wait_until(lambda: fullscreen in self.x.net_wm_state(window), message="full screen")
        self.x.move(window, 300, 10)
        self.display.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        harness.wait_until(lambda: fullscreen not in self.x.net_wm_state(window), message="full screen to end")
        self.assertEqual(program.stop(), 0)

    def test_shortcuts_in_a_text_field_the_case_of_a_key_and_the_zoom_kept_through_a_restart(self):
        program, window, loaded = self.start()
        self.click(window, loaded, "field")
        self.chord(window, "ctrl", "equal")
        report = self.site.wait_report("keyup-1")
        self.assertEqual((report["rootZoom"], report["stored"], report["cancelled"]), ("", "110%", True))
        # Ctrl+Shift+R releases "R", which is not the reload shortcut "r".
        self.x.activate(window)
        self.display.run("xdotool", "keydown", "ctrl", "keydown", "shift", "key", "r",
                         "keyup", "shift", "keyup", "ctrl")
        report = self.site.wait_report("keyup-2")
        self.assertEqual((report["key"], report["ctrl"], report["cancelled"], report["stored"]),
                         ("R", True, False, "110%"))
        self.assertEqual(program.stop(), 0)

        self.site.clear()
        program, _, loaded = self.start()
        self.assertEqual((loaded["rootZoom"], loaded["stored"]), ("", "110%"))
        self.assertEqual(program.stop(), 0)

    def test_url_dialog_escape_keeps_text_and_enter_navigates(self):
        program, window, loaded = self.start()
        self.click(window, loaded, "dialog")
        self.assertEqual(self.site.wait_report("modal-1"), {"display": "block", "focus": "lumoUrlInput", "value": ""})
        self.x.type(window, "next.html")
        self.x.key(window, "Escape")
        self.assertEqual(self.site.wait_report("modal-2")["display"], "none")

        self.click(window, loaded, "dialog")
        self.assertEqual(self.site.wait_report("modal-3"),
                         {"display": "block", "focus": "lumoUrlInput", "value": "next.html"})
        self.site.clear()
        self.x.key(window, "Return")
        self.assertEqual(self.site.wait_report("next-loaded-1")["path"], "/next.html")
        self.assertEqual(program.stop(), 0)

    def test_url_dialog_opens_on_the_menu_accelerator(self):
        program, window, _ = self.start(name="harbovane_e2e_menu")
        self.x.key(window, "ctrl+shift+l")
        self.assertEqual(self.site.wait_report("modal-1"), {"display": "block", "focus": "lumoUrlInput", "value": ""})
        self.assertEqual(program.stop(), 0)

    def test_toast_shows_its_message_as_text_fades_and_is_removed(self):
        program, window, loaded = self.start()
        self.click(window, loaded, "toast")
        self.assertEqual(self.site.wait_report("toast-1"),
                         {"html": "&lt;b&gt;bold&lt;/b&gt; notice", "text": "<b>bold</b> notice", "stack": "lumo-toasts",
                          "zIndex": "999999", "position": "fixed", "height": 32})
        self.assertEqual(self.site.wait_report("toast-fading-1"),
                         {"opacity": "0", "transition": "transform 0.5s ease-in, opacity 0.5s ease-in"})
        self.assertEqual(self.site.wait_report("toast-removed-1"), "<b>bold</b> notice")
        self.assertEqual(program.stop(), 0)

    def test_composition_key_presses_stop_at_the_document(self):
        program, window, loaded = self.start("action=composition")
        # The last press is the composing Enter in the go-to-URL field.
        self.assertEqual(self.site.wait_report("composition-1"),
                         ["window capture 229", "window capture 13", "field 13", "document 13", "window capture 229"])
        # The page is still there to show a toast: the composing Enter did not
        # make the go-to-URL field navigate.
        self.click(window, loaded, "toast")
        self.site.wait_report("toast-1")
        self.assertNotIn("/next.html", [path.split("?")[0] for _, path, _ in self.site.requests])
        self.assertEqual(program.stop(), 0)

    def test_file_link_click_is_saved_once_and_the_page_stays(self):
        program, window, loaded = self.start()
        self.click(window, loaded, "pdf")
        self.assertEqual(self.site.wait_report("toast-1")["text"], STARTED)
        self.assertEqual(self.site.wait_report("toast-2")["text"], SAVED)
        self.assertEqual(program.stop(), 0)
        self.assertEqual(self.downloads(), {"report.pdf": PDF_BYTES})
        self.assertEqual([path for _, path, _ in self.site.requests if path == "/index.html"], ["/index.html"])

    def test_link_predicates(self):
        cases = [  # address, is a file link, file name
            ("http://localhost:18081/docs/report.pdf", True, "report.pdf"),
            ("http://localhost:18081/docs/report.pdf?v=2", False, "report.pdf"),
            ("http://localhost:18081/docs/report.pdf#page=2", False, "report.pdf"),
            ("http://localhost:18081/ARCHIVE.ZIP", True, "ARCHIVE.ZIP"),
            ("http://localhost:18081/live/segment.ts", True, "segment.ts"),
            ("http://localhost:18081/page.html", False, "page.html"),
            ("http://localhost:18081/docs/", False, ""),
            ("http://localhost:18081/a%20b.txt", True, "a%20b.txt"),
            ("blob:http://localhost:18081/5e0c-41d2", False, "5e0c-41d2"),
        ]
        urls = json.dumps([url for url, _, _ in cases])
        program, _, _ = self.start("action=predicates&urls=" + urllib.parse.quote(urls))
        self.assertEqual(self.site.wait_report("predicates-1"), [[is_file, name] for _, is_file, name in cases])
        self.assertEqual(program.stop(), 0)

    def test_ctrl_click_follows_a_same_host_page_and_saves_a_file(self):
        program, window, loaded = self.start()
        self.x.activate(window)
        self.x.move(window, *loaded["links"]["pdf"])
        self.display.run("xdotool", "keydown", "ctrl", "click", "1", "keyup", "ctrl")
        self.assertEqual(self.site.wait_report("toast-2")["text"], SAVED)
        self.x.move(window, *loaded["links"]["plain"])
        self.display.run("xdotool", "keydown", "ctrl", "click", "1", "keyup", "ctrl")
        self.assertEqual(self.site.wait_report("next-loaded-1")["path"], "/next.html")
        self.assertEqual(program.stop(), 0)
        self.assertEqual(self.downloads(), {"report.pdf": PDF_BYTES})

    def test_file_link_made_by_a_script_is_saved_once_and_not_opened_outside(self):
        opened = self.home.use_fake_browser()
        program, window, loaded = self.start("action=wrapped-link")
        self.click(window, loaded, "wrapped")
        self.assertEqual(self.site.wait_report("toast-1")["text"], STARTED)
        self.assertEqual(self.site.wait_report("toast-2")["text"], SAVED)
        self.assertEqual(program.stop(), 0)
        self.assertEqual(self.downloads(), {"report.pdf": PDF_BYTES})
        self.assertFalse(opened.exists())

    def test_script_made_downloads_are_saved_once_with_their_bytes(self):
        cases = {
            "blob": ("from-blob.txt", b"bytes of a blob\n"),
            "data-base64": ("from-base64.txt", b"bytes in base64\n"),
            "data-text": ("from-text.csv", b"name,size\nabcd,1234\n"),
        }
        for action, (filename, data) in cases.items():
            with self.subTest(action):
                self.site.clear()
                for path in self.home.downloads.iterdir():
                    path.unlink()
                program, _, _ = self.start(f"action={action}")
                self.assertEqual(self.site.wait_report("toast-1")["text"], STARTED)
                self.assertEqual(self.site.wait_report("toast-2")["text"], SAVED)
                self.assertEqual(program.stop(), 0)
                self.assertEqual(self.downloads(), {filename: data})

    def test_links_to_other_hosts_and_pop_ups(self):
        opened = self.home.use_fake_browser()
        program, window, loaded = self.start("action=popups")
        # Pop-ups that the page opens on its own, without the user's action,
        # are refused and the page stays (test_popups.py shows where the
        # user's pop-ups go).
        self.assertEqual(self.site.wait_report("popups-1"), "/index.html?action=popups")
        # A link to another host with a new-window target opens outside.
        self.click(window, loaded, "outside")
        harness.wait_until(lambda: opened.exists() and opened.read_text(), message="a link opened outside")
        self.assertEqual(opened.read_text(), "http://127.0.0.1:18082/frame.html?outside\n")
        self.assertEqual(program.stop(), 0)


class SiteStylesTest(harness.E2ETestCase):
    """Each site's adjustments on the hosts they were written for, and on no other."""

    site_root = harness.FIXTURES / "page_scripts"

    def generic_pages(self, name):
        """What the adopted stylesheets change on the generic page of localhost, then of 127.0.0.1."""
        second = f"{harness.SECOND_URL}generic.html"
        self.site.route("/", lambda handler: (302, {"Location": f"/generic.html?next={second}"}, b""))
        program = self.start_program(name)
        program.wait_window()
        reports = [self.site.wait_report(f"generic {host}") for host in ("localhost", "127.0.0.1")]
        self.assertEqual(program.stop(), 0)
        for report in reports:
            self.assertEqual(report["width"], 1200)
        return [report["changed"] for report in reports]

    def test_generic_markup_is_untouched_where_no_adjustment_is_for_the_host(self):
        self.assertEqual(self.generic_pages(None), [{}, {}])

    def test_adjustments_apply_on_the_hosts_they_were_written_for_only(self):
        # This program's configuration gives localhost an adjustment of its own
        # (as scripts/new-app --css does), puts X's adjustments on 127.0.0.1,
        # and one more on every host below 0.0.1 and below localhost.
        # (A hidden element's sizes change with it, so only what the rules set is compared.)
        on_localhost, on_second = self.generic_pages("harbovane_e2e_site_styles")
        self.assertEqual(list(on_localhost), [".app-banner"])
        self.assertEqual(on_localhost[".app-banner"]["display"], "none")
        # No other site's adjustments there: neither localhost's nor GitHub's.
        for selector in (".app-banner", 'footer.footer[role="contentinfo"]', ".markdown-body ol > li > p"):
            self.assertNotIn(selector, on_second)
        for selector, styles in {**X_ON_GENERIC_MARKUP, ".lang": {"text-decoration-line": "underline"}}.items():
            with self.subTest(selector=selector):
                self.assertEqual(on_second[selector], {**on_second[selector], **styles})

    def test_adjustments_apply_from_the_first_paint_under_a_strict_content_security_policy(self):
        page = (harness.FIXTURES / "page_scripts" / "early.html").read_bytes()
        policy = "default-src 'self'; style-src 'none'; script-src 'self'"
        self.site.route("/", lambda handler: (200, {"Content-Type": "text/html",
                                                    "Content-Security-Policy": policy}, page))
        program = self.start_program("harbovane_e2e_site_styles")
        program.wait_window()
        self.assertEqual(self.site.wait_report("early"), "none")
        self.assertEqual(program.stop(), 0)

    def test_every_rule_of_every_sites_adjustments_survives_the_browsers_parser(self):
        self.site.route("/", lambda handler: (200, {"Content-Type": "text/html"}, PARSING_PAGE))
        self.site.route("/sheets.json", lambda handler: (200, {"Content-Type": "application/json"},
                                                         json.dumps(SITE_SHEETS).encode()))
        program = self.start_program()
        program.wait_window()
        expected = {name: style_rules_in(css) for name, css in SITE_SHEETS.items()}
        self.assertEqual(self.site.wait_report("kept"), expected)
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
