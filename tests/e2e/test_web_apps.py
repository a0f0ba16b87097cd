"""What web applications rely on: links that look like files but lead to
pages, keys the page handles itself, addresses of other schemes, strict
content security policies, and notices that stay readable. Pages are served
by routes; input is real X key and mouse events."""

import json
import os
import time

import harness

SAVED = "Download successful, saved to download directory~"
ENGLISH = {"LANG": "C.UTF-8"}

# Each page reports "<name>-<n>" when it is shown for the n-th time in this
# tab, with its links' centres, and every notice that appears in it as
# "<name>-toast-<n>". A page shown from a link goes back after it reported.
PAGE = """<!doctype html>
<meta charset="utf-8">
<script src="/harness/report.js"></script>
<script>
  const name = NAME;
  addEventListener('pageshow', () => {
    const count = Number(sessionStorage.getItem(name) || 0) + 1;
    sessionStorage.setItem(name, String(count));
    const links = {};
    for (const element of document.querySelectorAll('[id]')) {
      const rect = element.getBoundingClientRect();
      links[element.id] = [Math.round(rect.left + rect.width / 2), Math.round(rect.top + rect.height / 2)];
    }
    report(`${name}-${count}`, links).then(() => { if (BACK) history.back(); });
  });
  let toasts = 0;
  new MutationObserver((mutations) => {
    for (const mutation of mutations) {
      for (const node of mutation.addedNodes) {
        if (node.nodeType === 1 && node.classList.contains('lumo-toast')) report(`${name}-toast-${++toasts}`, node.textContent);
      }
    }
  }).observe(document.documentElement, { childList: true, subtree: true });
</script>
<style>body { margin: 0; font: 16px sans-serif; } a, textarea, input { display: block; margin: 8px; }</style>
BODY
"""


def page(name, body="", back=False):
    html = PAGE.replace("NAME", json.dumps(name)).replace("BACK", json.dumps(back)).replace("BODY", body)
    return lambda handler: (200, {"Content-Type": "text/html; charset=utf-8"}, html.encode())


def file(content_type, body, attachment=None):
    headers = {"Content-Type": content_type}
    if attachment:
        headers["Content-Disposition"] = f'attachment; filename="{attachment}"'
    return lambda handler: (200, headers, body)


class WebAppTestCase(harness.E2ETestCase):
    def start(self, first="app-1", env=None):
        program = self.start_program(env={**ENGLISH, **(env or {})})
        window = program.wait_window()
        return program, window, self.site.wait_report(first)

    def downloads(self):
        return {path.name: path.read_bytes() for path in self.home.downloads.iterdir()}

    def requests_of(self, path):
        return [headers for _, requested, headers in self.site.requests if requested.split("?")[0] == path]


class LinksTest(WebAppTestCase):
    def test_a_link_is_saved_only_when_it_leads_to_a_file(self):
        links = "".join(f'<a id="{key}" href="{href}">{key}</a>' for key, href in (
            ("fragment", "#notes.txt"), ("text", "/files/notes.txt"), ("picture", "/files/pic.png"),
            ("editor", "/edit/notes.txt"), ("viewer", "/view/pic.png")))
        self.site.route("/", page("app", "<script>document.cookie = 'session=s1; path=/';</script>" + links))
        self.site.route("/files/notes.txt", file("text/plain", b"some notes\n"))
        self.site.route("/files/pic.png", file("image/png", b"\x89PNG not really", attachment="pic.png"))
        self.site.route("/edit/notes.txt", page("editor", back=True))
        self.site.route("/view/pic.png", page("viewer", back=True))
        program, window, links = self.start()

        # A place in the page: nothing is fetched, nothing saved.
        self.x.click(window, *links["fragment"])
        # Files, each answered as one, are saved with the session's cookie; the page stays.
        self.x.click(window, *links["text"])
        self.assertEqual(self.site.wait_report("app-toast-2"), SAVED)
        self.x.click(window, *links["picture"])
        self.assertEqual(self.site.wait_report("app-toast-4"), SAVED)
        for path in ("/files/notes.txt", "/files/pic.png"):
            self.assertIn("session=s1", self.requests_of(path)[0].get("Cookie", ""))
        # Pages whose address ends like a file's are shown.
        self.x.click(window, *links["editor"])
        self.site.wait_report("editor-1")
        links = self.site.wait_report("app-2")
        self.x.click(window, *links["viewer"])
        self.site.wait_report("viewer-1")
        self.site.wait_report("app-3")

        self.assertEqual(program.stop(), 0)
        self.assertEqual(self.downloads(), {"notes.txt": b"some notes\n", "pic.png": b"\x89PNG not really"})
        self.assertEqual(self.requests_of("/"), self.requests_of("/")[:1])

    def test_a_form_answered_with_an_attachment_is_saved_and_the_page_stays(self):
        form = '<form method="post" action="/export"><input name="q" value="1"><button id="send">export</button></form>'
        self.site.route("/", page("app", form))
        self.site.route("/export", file("text/csv", b"a,b\n1,2\n", attachment="figures.csv"))
        program, window, links = self.start()
        self.x.click(window, *links["send"])
        self.assertEqual(self.site.wait_report("app-toast-2"), SAVED)
        self.assertEqual(program.stop(), 0)
        self.assertEqual(self.downloads(), {"figures.csv": b"a,b\n1,2\n"})
        self.assertNotIn("app-2", self.site.reports)


class KeysTest(WebAppTestCase):
    def chord(self, window, key):
        """Ctrl held around one key press; the key is released first, as people
        type it, so that its release still carries Ctrl."""
        self.x.activate(window)
        self.display.run("xdotool", "keydown", "ctrl", "key", key, "keyup", "ctrl")

    def test_keys_the_page_handled_or_that_edit_a_field_stay_the_pages(self):
        # A terminal-like field that takes every key, and a plain text field.
        terminal = ('<textarea id="terminal"></textarea><input id="field">'
                    '<script src="/terminal.js"></script>')
        self.site.route("/terminal.js", lambda handler: (200, {"Content-Type": "text/javascript"}, (
            b"document.getElementById('terminal').addEventListener('keydown', (event) => {"
            b" if (event.ctrlKey) { event.preventDefault(); report(`terminal-${event.key}`, true); } });")))
        self.site.route("/", page("app", '<a id="next" href="/term">terminal</a>'))
        self.site.route("/term", page("term", terminal))
        program, window, links = self.start()
        self.x.click(window, *links["next"])
        links = self.site.wait_report("term-1")

        self.x.click(window, *links["terminal"])
        for key, seen in (("r", "r"), ("bracketleft", "[")):
            self.chord(window, key)
            self.site.wait_report(f"terminal-{seen}")
        self.x.click(window, *links["field"])
        self.chord(window, "bracketleft")
        # Had any of them acted, the page would have been shown again by now.
        self.x.click(window, *links["terminal"])
        self.chord(window, "Up")
        self.site.wait_report("terminal-ArrowUp")
        self.assertNotIn("term-2", self.site.reports)
        self.assertNotIn("app-2", self.site.reports)

        # On the page itself the same keys still act.
        self.x.click(window, 600, 500)
        self.chord(window, "r")
        self.site.wait_report("term-2")
        self.chord(window, "bracketleft")
        self.site.wait_report("app-2")
        self.assertEqual(program.stop(), 0)


# The desktop's handler of mail and phone addresses: a program on PATH that
# records what it is given, named by a desktop entry of the test's home.
RECORDER = '#!/bin/sh\nprintf "%s\\n" "$1" >> "$HOME/handed-out"\n'
HANDLER_ENTRY = """[Desktop Entry]
Type=Application
Name=Recording handler
Exec=record-address %u
MimeType=x-scheme-handler/mailto;x-scheme-handler/tel;x-scheme-handler/sms;
NoDisplay=true
"""


class SchemesTest(WebAppTestCase):
    def use_recording_handler(self):
        bin_dir = self.home.path / "bin"
        bin_dir.mkdir()
        recorder = bin_dir / "record-address"
        recorder.write_text(RECORDER)
        recorder.chmod(0o755)
        applications = self.home.data / "applications"
        applications.mkdir(parents=True)
        (applications / "recorder.desktop").write_text(HANDLER_ENTRY)
        (self.home.config / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"x-scheme-handler/{scheme}=recorder.desktop\n"
                                                 for scheme in ("mailto", "tel", "sms")))
        return self.home.path / "handed-out", {"PATH": f"{bin_dir}:{os.environ['PATH']}"}

    def test_other_schemes_go_to_the_desktop_and_the_page_stays(self):
        handed_out, env = self.use_recording_handler()
        schemes = ('<a id="mail" href="mailto:someone@example.org?subject=hi">mail</a>'
                   '<a id="phone" href="tel:+4912345">phone</a><a id="sms" href="sms:+4912345">sms</a>'
                   '<a id="away" href="http://127.0.0.1:18082/foreign">another host</a>')
        self.site.route("/", page("app", schemes))
        self.site.route("/foreign", page("foreign", '<a id="mail" href="mailto:foreign@example.org">mail</a>'))
        program, window, links = self.start(env=env)

        self.x.click(window, *links["mail"])
        harness.wait_until(lambda: handed_out.exists() and handed_out.read_text(), message="the mail address handed out")
        self.x.click(window, *links["phone"])
        harness.wait_until(lambda: handed_out.read_text().count("\n") == 2, message="the phone number handed out")
        # sms: is not among the addresses that may leave the program: not followed.
        self.x.click(window, *links["sms"])
        # Another host's page, which has no page bridge, hands its mail address out too.
        self.x.click(window, *links["away"])
        foreign = self.site.wait_report("foreign-1")
        self.x.click(window, *foreign["mail"])
        harness.wait_until(lambda: handed_out.read_text().count("\n") == 3, message="the foreign mail address")
        self.x.key(window, "alt+Left")
        self.site.wait_report("app-2")

        self.assertEqual(handed_out.read_text().splitlines(),
                         ["mailto:someone@example.org?subject=hi", "tel:+4912345", "mailto:foreign@example.org"])
        self.assertNotIn("foreign-2", self.site.reports)
        self.assertEqual(program.stop(), 0)


# A page under a strict policy reports the page features as it finds them,
# then how many errors and policy violations it saw.
STRICT_JS = b"""
const seen = { errors: [], violations: [] };
window.onerror = (message) => { seen.errors.push(String(message)); };
document.addEventListener('securitypolicyviolation', (event) => seen.violations.push(event.violatedDirective));
const shown = (element) => getComputedStyle(element).display !== 'none' && element.getBoundingClientRect().height > 0;
window.addEventListener('load', async () => {
  const modal = document.getElementById('lumoUrlModal');
  const hiddenAtFirst = !shown(modal);
  window.showUrlModal();
  const content = document.querySelector('.lumo-modal-content');
  const dialog = { shown: shown(modal), card: getComputedStyle(content).backgroundColor,
                   focus: document.activeElement.id, label: getComputedStyle(content.querySelector('label')).fontWeight };
  document.getElementById('lumoUrlClose').click();
  const closed = !shown(modal);
  const notice = new Promise((resolve) => {
    new MutationObserver((mutations, observer) => {
      const toast = document.querySelector('.lumo-toast');
      if (toast && toast.textContent.startsWith('Download successful')) {
        observer.disconnect();
        resolve({ text: toast.textContent, height: toast.getBoundingClientRect().height,
                  background: getComputedStyle(toast).backgroundColor });
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  await window.lumoBridge.invoke('download_file', { params: { url: `${location.origin}/data.txt`, filename: 'data.txt' } });
  const toast = await notice;
  await new Promise((resolve) => setTimeout(resolve, 500));
  report('strict', { hiddenAtFirst, dialog, closed, toast, ...seen });
});
"""

POLICIES = {
    "trusted types": "require-trusted-types-for 'script'; trusted-types 'none'",
    "style-src": "style-src 'self'",
    "both": ("default-src 'self'; script-src 'self'; style-src 'self'; "
             "require-trusted-types-for 'script'; trusted-types 'none'"),
}


class StrictPolicyTest(WebAppTestCase):
    def test_page_features_work_unchanged_under_strict_policies(self):
        html = (b'<!doctype html><meta charset="utf-8"><script src="/harness/report.js"></script>'
                b'<script src="/strict.js"></script><p>a strict page</p>')
        self.site.route("/strict.js", lambda handler: (200, {"Content-Type": "text/javascript"}, STRICT_JS))
        self.site.route("/data.txt", file("text/plain", b"data\n"))
        for name, policy in POLICIES.items():
            with self.subTest(policy=name):
                self.site.clear()
                self.site.route("/", lambda handler, policy=policy: (
                    200, {"Content-Type": "text/html", "Content-Security-Policy": policy}, html))
                program, _, seen = self.start(first="strict")
                self.assertEqual(seen, {
                    "hiddenAtFirst": True, "closed": True, "errors": [], "violations": [],
                    "dialog": {"shown": True, "card": "rgb(255, 255, 255)", "focus": "lumoUrlInput", "label": "700"},
                    "toast": {"text": SAVED, "height": 32, "background": "rgba(0, 0, 0, 0.8)"}})
                self.assertEqual(program.stop(), 0)
                for path in self.home.downloads.iterdir():
                    path.unlink()


def overlaps(a, b):
    return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and b["top"] < a["bottom"]


# Two slow downloads at once: the page reports its notices' rectangles and
# its viewport once the transfer panel has shown (the viewport shrinks by it).
NOTICES_JS = b"""
window.addEventListener('load', () => {
  const before = window.innerHeight;
  for (const name of ['one.bin', 'two.bin']) {
    window.lumoBridge.invoke('download_file', { params: { url: `${location.origin}/slow/${name}`, filename: name } });
  }
  const check = () => {
    const toasts = [...document.querySelectorAll('.lumo-toast')];
    if (toasts.length < 2 || window.innerHeight === before) return setTimeout(check, 100);
    report('notices', { before, after: window.innerHeight, width: window.innerWidth,
                        toasts: toasts.map((toast) => toast.getBoundingClientRect().toJSON()) });
  };
  check();
});
"""


class NoticesTest(WebAppTestCase):
    def test_notices_and_the_transfer_panel_never_overlap(self):
        size = 512 * 1024

        def slow(handler):
            def write(stream):
                for _ in range(size // 1024):
                    time.sleep(0.01)
                    stream.write(b"s" * 1024)
                    stream.flush()
            return 200, {"Content-Type": "application/octet-stream", "Content-Length": str(size)}, write

        self.site.route("/slow/one.bin", slow)
        self.site.route("/slow/two.bin", slow)
        self.site.route("/notices.js", lambda handler: (200, {"Content-Type": "text/javascript"}, NOTICES_JS))
        self.site.route("/", lambda handler: (200, {"Content-Type": "text/html"}, (
            b'<!doctype html><script src="/harness/report.js"></script><script src="/notices.js"></script>'
            b'<body style="margin:0;background:#e8e4da">notices</body>')))
        program = self.start_program(env=ENGLISH)
        window = program.wait_window()
        seen = self.site.wait_report("notices")
        screenshot = os.environ.get("HARBOVANE_NOTICES_SCREENSHOT")
        if screenshot:
            self.display.run("import", "-window", window, screenshot)
        first, second = seen["toasts"]
        self.assertFalse(overlaps(first, second), seen)
        # The panel has its own room below the page: everything the page
        # shows, its notices included, lies above it.
        self.assertLess(seen["after"], seen["before"])
        for toast in seen["toasts"]:
            self.assertLessEqual(toast["bottom"], seen["after"])
            self.assertLessEqual(toast["right"], seen["width"])
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
