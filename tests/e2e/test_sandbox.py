"""WebKit's sandbox: the pages' web process runs in namespaces of its own,
and what pages need from outside it still works (a file the user chooses is
read by the page); where bubblewrap cannot make a sandbox the program starts
all the same and says so once.

The other features that cross the sandbox (downloads, printing,
notifications, spell checking, the bridge, the sign-in frames) are the other
window tests', which run with it on."""

import os
import unittest

import harness
from test_page_tools import web_processes

WARNING = "pages run without WebKit's sandbox"


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


class SandboxTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "sandbox"

    def windows(self, program):
        return self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False).split()

    def test_the_web_process_has_a_mount_namespace_of_its_own_and_reads_a_chosen_file(self):
        program = self.start_program()
        window = program.wait_window()
        loaded = self.site.wait_report("loaded")
        processes = harness.wait_until(lambda: web_processes(program.pid), message="the web process")
        self.assertNotEqual(mount_namespace(processes[0]), mount_namespace(program.pid))

        chosen = self.home.path / "Documents" / "notes.txt"
        chosen.parent.mkdir()
        chosen.write_text("chosen by the user")
        self.x.click(window, loaded["x"], loaded["y"])
        dialog = harness.wait_until(lambda: next((w for w in self.windows(program) if w != window), None),
                                    message="the file chooser")
        # A path typed into the chooser opens its location field. The chooser takes keys only once it has
        # filled its list: until the page hears of the file, its path is typed again, then Return.
        def choose():
            if dialog in self.windows(program):
                self.x.activate(dialog)
                self.display.run("xdotool", "key", "ctrl+a", "BackSpace")
                self.display.run("xdotool", "type", "--delay", "10", str(chosen))
                self.display.run("xdotool", "key", "Return")
            return self.site.reports.get("chosen")
        self.assertEqual(harness.wait_until(choose, interval=1, message="the page to read the chosen file"),
                         {"name": "notes.txt", "text": "chosen by the user"})
        self.assertNotIn(WARNING, program.stderr())
        self.assertEqual(program.stop(), 0)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to hide bubblewrap in a mount namespace")
    def test_without_bubblewrap_the_program_starts_and_says_so_once(self):
        # In a mount namespace of its own, bubblewrap fails as it does where no namespaces may be made.
        hide = 'mount --bind /bin/false /usr/bin/bwrap && exec "$0"'
        program = harness.Program(self.display, "unshare", self.program_env(), self.home.path,
                                  args=["--mount", "sh", "-c", hide, harness.program_path()])
        self._programs.append(program)
        program.wait_window()
        self.site.wait_report("loaded")
        self.assertEqual(program.stderr().count(WARNING), 1, program.stderr())
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
