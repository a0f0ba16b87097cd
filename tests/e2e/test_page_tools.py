"""What the window offers around the page, in the real program with real
input: the print dialog from Ctrl+P and from the page, saving a link from the
context menu into Downloads, and a page whose web process crashes."""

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


class PageToolsTest(harness.E2ETestCase):
    site_root = FIXTURE

    def start(self):
        program = self.start_program()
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
        program, window = self.start()
        first = harness.wait_until(lambda: web_processes(program.pid), message="the web process")
        os.kill(first[0], signal.SIGKILL)
        # Reloaded at once, local storage kept.
        self.assertEqual(self.site.wait_report("loaded-2"), 2)

        second = harness.wait_until(lambda: [p for p in web_processes(program.pid) if p not in first],
                                    message="the new web process")
        os.kill(second[0], signal.SIGKILL)
        # No reload loop: the page stays away until the user asks for it.
        time.sleep(2)
        self.assertNotIn("loaded-3", self.site.reports)
        # The error view's Reload button has the focus.
        self.x.key(window, "Return")
        self.assertEqual(self.site.wait_report("loaded-3"), 3)
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
