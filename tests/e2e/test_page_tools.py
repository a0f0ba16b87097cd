"""What the window offers around the page, in the real program with real
input: the print dialog from Ctrl+P and from the page (also a page that asks
again on every cancel), the window's keys left to a page that takes them,
saving a link from the context menu into Downloads, and a page whose web
process crashes."""

import os
import signal
import time
from pathlib import Path

import harness

FIXTURE = harness.FIXTURES / "page_tools"


def descendants(pid):
    """The ids of all processes below `pid`."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            parent = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry.name))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def web_processes(pid):
    def name(process):
        try:
            return Path(f"/proc/{process}/comm").read_text().strip()
        except OSError:
            return ""
    return [process for process in descendants(pid) if name(process) == "WebKitWebProces"]


# Three pages in a row, each counting how often it was shown in this tab under
# "<name>-<count>"; the first two go on to the next the first time. The last
# takes Ctrl+F, Ctrl+P and Alt+Left (preventDefault on keydown) until "u" is
# pressed, and reports every keydown as "down-<key>-<count>", the focus
# leaving the page as "blur-<count>", and what gets selected.
CHAIN = """<!doctype html>
<meta charset="utf-8">
<script src="/harness/report.js"></script>
<script>
  addEventListener('pageshow', () => {
    const count = Number(sessionStorage.getItem('NAME') || 0) + 1;
    sessionStorage.setItem('NAME', String(count));
    report(`NAME-${count}`).then(() => {
      if (count === 1 && 'NEXT') location.href = 'NEXT';
    });
  });
  let keep = true;
  const seen = {};
  addEventListener('keydown', (event) => {
    if (['Control', 'Alt', 'Shift'].includes(event.key)) return;
    const key = (event.ctrlKey ? 'ctrl+' : '') + (event.altKey ? 'alt+' : '') + event.key;
    if (key === 'u') keep = false;
    const taken = keep && ['ctrl+f', 'ctrl+p', 'alt+ArrowLeft'].includes(key);
    if (taken) event.preventDefault();
    seen[key] = (seen[key] || 0) + 1;
    report(`down-${key}-${seen[key]}`, taken);
  });
  let blurs = 0;
  addEventListener('blur', () => report(`blur-${++blurs}`));
  document.addEventListener('selectionchange', () => {
    if (String(getSelection())) report(`selected-${getSelection()}`);
  });
</script>
<p>NAME: an apple a day</p>
"""


def chain_page(name, following):
    body = CHAIN.replace("NAME", name).replace("NEXT", following).encode()
    return lambda handler: (200, {"Content-Type": "text/html; charset=utf-8"}, body)


class PageToolsTest(harness.E2ETestCase):
    site_root = FIXTURE

    def start(self, env=None):
        program = self.start_program(env=env)
        window = program.wait_window()
        self.assertEqual(self.site.wait_report("loaded-1"), 1)
        return program, window

    def wait_print_dialog(self, program):
        def find():
            output = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid), "--name",
                                      "^Print$", check=False)
            return output.split()[0] if output.split() else None
        return harness.wait_until(find, message="the print dialog")

    def close_dialog(self, dialog):
        self.x.key(dialog, "Escape")
        harness.wait_until(lambda: not self.display.run("xdotool", "search", "--onlyvisible", "--name", "^Print$",
                                                        check=False).split(), message="the dialog to close")

    def test_ctrl_p_and_the_pages_print_open_the_print_dialog(self):
        program, window = self.start()
        self.x.key(window, "ctrl+p")
        dialog = self.wait_print_dialog(program)
        self.close_dialog(dialog)

        self.x.click(window, 60, 140)
        dialog = self.wait_print_dialog(program)
        self.assertNotIn("printed", self.site.reports)
        self.close_dialog(dialog)
        # The page's print() returns once the dialog is closed.
        self.assertIsNone(self.site.wait_report("printed"))
        self.assertEqual(program.stop(), 0)

    def test_a_page_that_prints_again_on_every_cancel_lets_the_user_go_and_quit(self):
        program, window = self.start()
        self.x.click(window, 60, 240)
        self.close_dialog(self.wait_print_dialog(program))
        # The page's next asking is ignored: no dialog, print() returns at once,
        # and none comes a moment later either.
        self.assertEqual(self.site.wait_report("nagged-3"), 3)
        time.sleep(2)
        self.assertFalse(self.display.run("xdotool", "search", "--onlyvisible", "--name", "^Print$",
                                          check=False).split())
        # The user's own click asks again; quitting closes the open dialog.
        self.x.click(window, 60, 140)
        self.wait_print_dialog(program)
        self.assertEqual(program.stop(), 0)

    def test_a_page_that_prints_at_every_click_gets_two_dialogs_until_it_is_loaded_again(self):
        program, window = self.start()
        for count in (1, 2):
            self.x.click(window, 60, 340)
            self.close_dialog(self.wait_print_dialog(program))
            self.assertEqual(self.site.wait_report(f"again-{count}"), count)
        # After two cancels in a row the page's print() returns at once, with no dialog to close.
        self.x.click(window, 60, 340)
        self.assertEqual(self.site.wait_report("again-3"), 3)
        self.site.clear()
        self.x.activate(window)
        self.display.run("xdotool", "keydown", "ctrl", "key", "r", "keyup", "ctrl")
        self.assertEqual(self.site.wait_report("loaded-2"), 2)
        self.x.click(window, 60, 340)
        self.close_dialog(self.wait_print_dialog(program))
        self.assertEqual(self.site.wait_report("again-1"), 1)
        self.assertEqual(program.stop(), 0)

    def test_a_page_that_takes_the_window_keys_keeps_them(self):
        self.site.route("/", chain_page("home", "/middle"))
        self.site.route("/middle", chain_page("middle", "/keys"))
        self.site.route("/keys", chain_page("keys", ""))
        program = self.start_program()
        window = program.wait_window()
        self.site.wait_report("keys-1")
        # After each key the page took, the next key still reaches the page:
        # no find bar and no print dialog took the focus.
        for count, (key, name) in enumerate((("ctrl+f", "ctrl+f"), ("ctrl+p", "ctrl+p"),
                                              ("alt+Left", "alt+ArrowLeft")), start=1):
            self.x.key(window, key)
            self.assertTrue(self.site.wait_report(f"down-{name}-1"))
            self.x.key(window, "x")
            self.site.wait_report(f"down-x-{count}")
        self.assertNotIn("blur-1", self.site.reports)

        # Left to the window, the same keys work.
        self.x.key(window, "u")
        self.site.wait_report("down-u-1")
        self.x.key(window, "ctrl+f")
        self.assertFalse(self.site.wait_report("down-ctrl+f-2"))
        self.site.wait_report("blur-1")
        self.x.type(window, "apple")
        self.site.wait_report("selected-apple")
        self.x.key(window, "Escape")
        self.x.key(window, "ctrl+p")
        self.close_dialog(self.wait_print_dialog(program))
        # One step back, from where the page was: the page Alt+Left was kept
        # from did not go anywhere.
        self.x.key(window, "alt+Left")
        self.site.wait_report("middle-2")
        self.x.key(window, "alt+Right")
        self.site.wait_report("keys-2")
        self.assertNotIn("home-2", self.site.reports)
        self.assertEqual(program.stop(), 0)

    def test_save_link_from_the_context_menu_goes_to_downloads(self):
        program, window = self.start()
        self.x.click(window, 50, 50, button=3)
        # Open Link, Open Link in Browser, Save Link to Downloads, Copy Link Address.
        self.display.run("xdotool", "key", "Down", "Down", "Down", "Return")
        # The file is written under a hidden name and named once complete.
        harness.wait_until(lambda: [path.name for path in self.home.downloads.iterdir()] == ["notes.txt"],
                           message="the saved link, and nothing else")
        self.assertEqual((self.home.downloads / "notes.txt").read_bytes(),
                         (FIXTURE / "files" / "notes.txt").read_bytes())
        self.assertEqual(program.stop(), 0)

    def test_a_crashed_page_reloads_once_then_shows_the_error_view(self):
        widgets = harness.Widgets()
        self.addCleanup(widgets.close)
        program, window = self.start(widgets.env())
        first = harness.wait_until(lambda: web_processes(program.pid), message="the web process")
        os.kill(first[0], signal.SIGKILL)
        # Reloaded at once, local storage kept.
        self.assertEqual(self.site.wait_report("loaded-2"), 2)

        second = harness.wait_until(lambda: [p for p in web_processes(program.pid) if p not in first],
                                    message="the new web process")
        os.kill(second[0], signal.SIGKILL)
        # No reload loop: the error view comes instead, and the page stays
        # away until the user asks for it.
        widgets.wait(program, "push button", "Reload")
        self.assertNotIn("loaded-3", self.site.reports)
        # The error view's Reload button has the focus.
        self.x.key(window, "Return")
        self.assertEqual(self.site.wait_report("loaded-3"), 3)
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
