"""The program as the desktop sees it: one instance per session bus, a title
that follows the page, the window class, and the command line."""

import os
import signal

import harness

PRODUCT_NAME = "harbovane"  # the productName of configs/basic
WINDOW_CLASS = "com.lumo._3fa9c2"  # the valid application id of configs/basic's identifier


class SingleInstanceTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "basic"

    def setUp(self):
        super().setUp()
        self.bus = harness.SessionBus()
        self.addCleanup(self.bus.close)

    def on_bus(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus.address}

    def windows_of(self, program):
        output = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False)
        return output.split()

    def test_second_launch_presents_the_first_window_and_ends(self):
        first = self.start_program(env=self.on_bus())
        window = first.wait_window()
        self.site.wait_report("loaded")
        self.display.run("xdotool", "windowminimize", "--sync", window)
        harness.wait_until(lambda: self.x.minimized(window), message="the window to be minimised")

        second = self.start_program(env=self.on_bus())
        self.assertEqual(second.wait_exit(), 0, second.stderr())
        harness.wait_until(lambda: not self.x.minimized(window), message="the window to be restored")
        harness.wait_until(lambda: self.x.active_window() == window, message="the window to be active")
        self.assertEqual(self.windows_of(first), [window])
        self.assertEqual(second.stderr(), "")
        page_loads = [path for method, path, _ in self.site.requests if path == "/"]
        self.assertEqual(page_loads, ["/"])
        self.assertEqual(first.stop(), 0)

    def test_without_a_session_bus_every_launch_runs(self):
        missing_socket = f"unix:path={self.home.path}/no-bus-here"
        for address in ("disabled:", missing_socket):
            with self.subTest(address):
                program = self.start_program(env={"DBUS_SESSION_BUS_ADDRESS": address})
                program.wait_window()
                self.assertEqual(program.stop(), 0)

    def test_a_stuck_first_instance_holds_a_launch_up_only_briefly(self):
        first = self.start_program(env=self.on_bus())
        first.wait_window()
        os.kill(first.pid, signal.SIGSTOP)
        try:
            second = self.start_program(env=self.on_bus())
            status = second.wait_exit(timeout=20)
        finally:
            os.kill(first.pid, signal.SIGCONT)
        self.assertNotEqual(status, 0)
        self.assertIn("did not answer within 5 s", second.stderr())
        self.assertEqual(self.windows_of(second), [])
        self.assertEqual(first.stop(), 0)


class TitleTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "title"

    def wait_title(self, window, title):
        harness.wait_until(lambda: self.x.name(window) == title, message=f"the title {title!r}")

    def test_title_follows_the_page_of_its_own_host_only_and_names_another_host(self):
        program = self.start_program()
        window = program.wait_window()
        self.site.wait_report("loaded")
        self.wait_title(window, "First title")
        steps = (("a", "Second title"), ("b", PRODUCT_NAME))
        for key, title in steps:
            self.x.key(window, key)
            self.site.wait_report(f"key-{key}")
            self.wait_title(window, title)
        self.x.key(window, "c")
        self.assertEqual(self.site.wait_report("other-loaded"), "Another host's title")
        # Another host's page is named by its host, so that a look-alike is told apart.
        self.wait_title(window, f"{PRODUCT_NAME} \u2014 127.0.0.1:{harness.SECOND_PORT}")
        self.assertEqual(program.stop(), 0)

    def test_window_class_is_the_application_id(self):
        program = self.start_program()
        window = program.wait_window()
        wm_class = self.display.run("xprop", "-id", window, "WM_CLASS")
        self.assertIn(f'"{WINDOW_CLASS}"', wm_class)
        self.assertEqual(program.stop(), 0)


class CommandLineTest(harness.E2ETestCase):
    def test_options(self):
        cases = (
            (["--version"], 0, f"{PRODUCT_NAME} 1.0.0\n", ""),
            (["--help"], 0, "Usage: ", ""),
            (["--bogus"], 2, "", "unknown option \"--bogus\"\nUsage: "),
            (["--version", "--bogus"], 2, "", "unknown option \"--bogus\""),
            (["somewhere"], 2, "", "unknown option \"somewhere\""),
            (["https://a.example/", "https://b.example/"], 2, "", "unknown option \"https://a.example/\""),
        )
        for args, status, stdout, stderr in cases:
            with self.subTest(args=args):
                program = harness.Program(self.display, harness.program_path(), self.program_env(),
                                          self.home.path, args=args)
                self._programs.append(program)
                self.assertEqual(program.wait_exit(), status)
                self.assertTrue(program.stdout().startswith(stdout), program.stdout())
                self.assertIn(stderr, program.stderr())
                if status == 2:
                    self.assertEqual(program.stdout(), "")


if __name__ == "__main__":
    harness.main()
