"""A site behind HTTP Basic authentication, as a download manager's web
interface is: its page is kept in WebKit's cache for an hour and begins with a
synchronous POST, which its server answers 401 without credentials and 409
without the session id it hands out. WebKit's sign-in dialog comes on the
first start, and again after a restart, when the page would come from the
cache, before the page runs."""

import base64

import harness

USER = "admin"
PASSWORD = "secret"
SESSION_ID = "session-1"

PAGE = b"""<!doctype html>
<meta charset="utf-8">
<script src="/harness/report.js"></script>
<script>
function call(sessionId) {
  const request = new XMLHttpRequest();
  request.open('POST', '/rpc', false);
  if (sessionId) request.setRequestHeader('X-Session-Id', sessionId);
  request.send('{"method": "session-get"}');
  if (request.status === 409 && !sessionId) return call(request.getResponseHeader('X-Session-Id'));
  return request.status;
}
report('rpc', call(null));
</script>
<p>signed in</p>
"""


class HttpSignInTest(harness.E2ETestCase):
    def setUp(self):
        super().setUp()
        self.site.route("/", self.page)
        self.site.route("/rpc", self.rpc)

    @staticmethod
    def signed_in(handler):
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        return handler.headers.get("Authorization") == expected

    @staticmethod
    def refused():
        return 401, {"WWW-Authenticate": 'Basic realm="Downloads"', "Content-Type": "text/html"}, b"<h1>401</h1>"

    def page(self, handler):
        if not self.signed_in(handler):
            return self.refused()
        return 200, {"Content-Type": "text/html; charset=utf-8", "Cache-Control": "max-age=3600"}, PAGE

    def rpc(self, handler):
        if not self.signed_in(handler):
            return self.refused()
        if handler.headers.get("X-Session-Id") != SESSION_ID:
            return 409, {"X-Session-Id": SESSION_ID, "Content-Type": "text/html"}, b"<h1>409</h1>"
        return 200, {"Content-Type": "application/json"}, b'{"result": "success"}'

    def dimmed(self, window):
        """Whether the page is dimmed, as WebKit dims it behind its sign-in dialog (which the
        accessibility bus does not show): grey at a corner of the view, where a page is white."""
        red, green, blue = (int(value) for value in
                            self.x.pixel(window, 5, 5).removeprefix("srgb(").rstrip(")").split(","))
        return all(96 <= value <= 160 for value in (red, green, blue))

    def sign_in(self, program):
        """Waits for WebKit's sign-in dialog, failing at once when the page ran before it came, and
        answers it as a user does."""
        def dialog():
            if "rpc" in self.site.reports:
                raise AssertionError(f"the page ran with no sign-in prompt; its call got {self.site.reports['rpc']}")
            return self.dimmed(program.window)
        harness.wait_until(dialog, interval=0.2, message="WebKit's sign-in dialog")
        self.x.type(program.window, USER)
        self.x.key(program.window, "Tab")
        self.x.type(program.window, PASSWORD)
        self.x.key(program.window, "Return")

    def page_cached(self):
        """Whether WebKit has written the page into its disk cache (report.js and the calls are never
        stored), which it does a while after the page loaded."""
        return any(path.is_file() for path in self.home.cache.glob("*/WebKitCache/*/Records/**/*"))

    def test_the_prompt_comes_after_a_restart_with_the_page_in_the_cache(self):
        for start in ("first", "after a restart"):
            with self.subTest(start=start):
                self.site.clear()
                program = self.start_program()
                program.wait_window()
                self.sign_in(program)
                self.assertEqual(self.site.wait_report("rpc"), 200)
                harness.wait_until(self.page_cached, message="the page in WebKit's disk cache")
                self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
