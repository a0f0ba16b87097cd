"""The main window: size, title, user agent, title flag, close, signals,
the program's own start page, fatal configurations and persistent website data."""

import signal

import harness

LINUX_USER_AGENT = ("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                    "Chrome/108.0.0.0 Safari/537.36")
START_PAGE_BACKGROUND = "srgb(244,239,230)"  # dist/style.css --paper


class WindowTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "basic"

    def start(self, name=None):
        program = self.start_program(name)
        window = program.wait_window()
        return program, window

    def test_window_as_configured(self):
        program, window = self.start()
        loaded = self.site.wait_report("loaded")
        self.assertEqual(loaded["href"], harness.SITE_URL)
        self.assertEqual(loaded["userAgent"], LINUX_USER_AGENT)
        self.assertEqual(self.site.wait_request("/")["User-Agent"], LINUX_USER_AGENT)
        self.assertEqual(self.site.wait_report("title-flag-at-start"), "undefined")
        self.assertEqual(self.x.geometry(window)[2:], (1200, 780))
        harness.wait_until(lambda: self.x.name(window) == "A page title", message="the page's title")
        self.assertEqual(self.x.icon_size(window), (128, 128))
        self.assertEqual(program.stop(), 0)

    def test_full_screen_window_fills_the_monitor(self):
        program, window = self.start("harbovane_e2e_fullscreen")
        harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.x.net_wm_state(window),
                           message="full screen")
        harness.wait_until(lambda: self.x.geometry(window) == (0, 0, 1920, 1080), message="the whole monitor")
        self.assertEqual(program.stop(), 0)

    def test_title_flag_set_before_page_scripts_when_transparent(self):
        program, _ = self.start("harbovane_e2e_transparent")
        self.assertEqual(self.site.wait_report("title-flag-at-start"), "boolean")
        self.assertEqual(program.stop(), 0)

    def test_close_request_minimises_and_keeps_the_page(self):
        closers = {
            "window manager close": self.x.close,
            "alt+F4": lambda window: self.x.key(window, "alt+F4"),
        }
        for how, close in closers.items():
            with self.subTest(how):
                self.site.clear()
                program, window = self.start()
                self.site.wait_report("loaded")
                close(window)
                harness.wait_until(lambda: self.x.minimized(window), message="the window to be minimised")
                self.assertTrue(program.running())
                close(window)  # a minimised window stays minimised and open
                self.assertTrue(self.x.minimized(window))
                # The program may take that second close after the activation
                # has begun, and minimise again: activate until the window shows.
                harness.wait_until(lambda: self.x.activate(window) or not self.x.minimized(window),
                                   interval=0.5, message="the window to be restored")
                page_loads = [path for method, path, _ in self.site.requests if path == "/"]
                self.assertEqual(page_loads, ["/"])
                self.assertEqual(program.stop(), 0)

    def test_signals_end_the_program_in_order(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sig.name):
                program, _ = self.start()
                program.process.send_signal(sig)
                self.assertEqual(program.wait_exit(), 0)

    def test_local_start_page_is_served_by_the_program(self):
        program, window = self.start("harbovane_e2e_local")
        harness.wait_until(lambda: self.x.pixel(window, 20, 20) == START_PAGE_BACKGROUND,
                           message="the program's start page")
        self.assertEqual(program.stop(), 0)

    def test_unreachable_start_address_still_shows_the_window(self):
        program, window = self.start("harbovane_e2e_unreachable")
        self.assertEqual(self.x.geometry(window)[2:], (1200, 780))
        self.assertTrue(program.running())
        self.assertEqual(program.stop(), 0)

    def test_fatal_configurations(self):
        cases = {
            "harbovane_e2e_bad_url_type": "url type can only be web or local\n",
            "harbovane_e2e_no_windows": "At least one window configuration is required\n",
        }
        for name, message in cases.items():
            with self.subTest(name):
                status, _, stderr = self.run_program(name)
                self.assertEqual((status, stderr), (1, message))

    def test_data_directory_that_cannot_be_made_ends_start_up(self):
        blocker = self.home.path / "file"
        blocker.write_text("a file where the configuration directory should be")
        status, _, stderr = self.run_program(env={"XDG_CONFIG_HOME": str(blocker)})
        self.assertEqual((status, stderr), (1, f"Can't create dir {blocker / 'harbovane'}\n"))


class WebsiteDataTest(harness.E2ETestCase):
    """A login (a cookie) and local storage survive a restart, even right after they were written."""

    PAGE = b"""<!doctype html><script src="/harness/report.js"></script><script>
      const kept = localStorage.getItem('kept');
      localStorage.setItem('kept', 'yes');
      report(kept ? 'second run' : 'first run', {cookie: document.cookie, kept: kept});
    </script>"""

    def serve_login(self, handler):
        headers = {"Content-Type": "text/html"}
        if "login=" not in (handler.headers.get("Cookie") or ""):
            headers["Set-Cookie"] = "login=alice; Max-Age=86400; Path=/; HttpOnly"
        return 200, headers, self.PAGE

    def test_login_and_local_storage_survive_a_restart(self):
        self.site.route("/", self.serve_login)
        first = self.start_program()
        self.site.wait_report("first run")
        self.assertEqual(first.stop(), 0)

        self.site.clear()
        second = self.start_program()
        self.assertEqual(self.site.wait_report("second run"), {"cookie": "", "kept": "yes"})
        self.assertIn("login=alice", self.site.wait_request("/").get("Cookie", ""))
        self.assertEqual(second.stop(), 0)


if __name__ == "__main__":
    harness.main()
