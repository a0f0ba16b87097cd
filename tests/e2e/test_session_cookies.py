"""Staying signed in: the session cookies of the app's own host outlive a
restart, whether the program quit or was killed after they were kept; those
of another host end with the session, as in a browser."""

import stat

import harness

# The site's page, on the start address, sends the window to the other host's
# page once it has loaded; each page says whether it has a login.
SITE_PAGE = b"""<!doctype html>
<meta charset="utf-8">
<script src="http://localhost:18081/harness/report.js"></script>
<script>location.href = 'http://127.0.0.1:18082/other';</script>
<p>site</p>
"""
OTHER_PAGE = b"""<!doctype html>
<meta charset="utf-8">
<script src="http://localhost:18081/harness/report.js"></script>
<script>report('other-shown', true);</script>
<p>other</p>
"""


class SessionCookieTest(harness.E2ETestCase):
    def setUp(self):
        super().setUp()
        self.logins = 0
        self.site_cookies = []   # the Cookie header of each request of the site's page
        self.other_cookies = []  # the same for the other host's page
        self.site.route("/", self.site_page)
        self.site.route("/other", self.other_page)

    def site_page(self, handler):
        cookie = handler.headers.get("Cookie")
        self.site_cookies.append(cookie)
        headers = {"Content-Type": "text/html; charset=utf-8"}
        if not cookie or "sid=" not in cookie:
            self.logins += 1
            headers["Set-Cookie"] = f"sid=login{self.logins}; Path=/; HttpOnly; SameSite=Lax"
        return 200, headers, SITE_PAGE

    def other_page(self, handler):
        self.other_cookies.append(handler.headers.get("Cookie"))
        return 200, {"Content-Type": "text/html; charset=utf-8", "Set-Cookie": "other=1; Path=/"}, OTHER_PAGE

    def cookie_file(self):
        return self.home.config / "harbovane" / "session-cookies.json"

    def run_once(self, end):
        program = self.start_program()
        program.wait_window()
        self.site.wait_report("other-shown")
        end(program)
        self.site.clear()

    def quit_program(self, program):
        self.assertEqual(program.stop(), 0)

    def assert_kept_across_a_restart(self, end):
        self.run_once(end)
        self.assertEqual(stat.S_IMODE(self.cookie_file().stat().st_mode), 0o600)
        self.run_once(self.quit_program)
        self.assertEqual(self.logins, 1)
        self.assertEqual(self.site_cookies, [None, "sid=login1"])
        self.assertEqual(self.other_cookies, [None, None])

    def test_kept_when_the_program_quits(self):
        self.assert_kept_across_a_restart(self.quit_program)

    def test_kept_while_they_change_so_that_a_kill_loses_nothing(self):
        def kill_once_kept(program):
            harness.wait_until(lambda: self.cookie_file().exists(), message="the kept logins")
            program.kill()

        self.assert_kept_across_a_restart(kill_once_kept)

    def test_a_damaged_file_is_set_aside(self):
        self.cookie_file().parent.mkdir(parents=True)
        self.cookie_file().write_text('{"cookies": [')
        program = self.start_program()
        program.wait_window()
        self.site.wait_report("other-shown")
        self.assertEqual(program.stop(), 0)
        self.assertIn(f"The file of kept logins {self.cookie_file()} is damaged (EOF while parsing a list at "
                      f"line 1 column 13); it was moved to {self.cookie_file()}.damaged", program.stderr())
        self.assertEqual(self.cookie_file().with_name("session-cookies.json.damaged").read_text(), '{"cookies": [')
        self.assertIn('"name": "sid", "value": "login1"', self.cookie_file().read_text())


if __name__ == "__main__":
    harness.main()
