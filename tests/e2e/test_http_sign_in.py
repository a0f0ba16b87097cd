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

    def brightness(self, window, x, y, width, height):
        """The mean brightness (0 to 1) of a part of the window's content."""
        return float(self.display.run("import", "-window", window, "-crop", f"{width}x{height}+{x}+{y}",
                                      "-format", "%[fx:mean]", "info:"))

    def dialog_shown(self, window):
        """Whether WebKit's sign-in dialog is over the page (the accessibility bus does not show it): a
        light box in the middle of a dimmed view. The view behind it is grey where the page had been drawn
        white, and dark where nothing had been drawn yet, as when the refusal came before the first
        drawing on a busy machine."""
        width, height = self.x.geometry(window)[2:4]
        corner = self.brightness(window, 0, 0, 20, 20)
        middle = self.brightness(window, width // 2 - 100, height // 2 - 100, 200, 200)
        return corner < 0.7 and middle > 0.75

    def sign_in(self, program):
        """Waits for WebKit's sign-in dialog, failing at once when the page ran before it came, and
        answers it as a user does."""
        def dialog():
            if "rpc" in self.site.reports:
                raise AssertionError(f"the page ran with no sign-in prompt; its call got {self.site.reports['rpc']}")
            return self.dialog_shown(program.window)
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


# The site's page with a frame and an image of another host, both answered 401; the frame's
# answer reports once it is shown, which it is when the sign-in is refused.
FRAMED = b"""<!doctype html>
<meta charset="utf-8">
<script src="/harness/report.js"></script>
<img src="http://127.0.0.1:18082/guarded.png" onerror="report('image refused', true)">
<iframe src="http://127.0.0.1:18082/guarded"></iframe>
"""
REFUSED_FRAME = b"""<!doctype html>
<script src="http://localhost:18081/harness/report.js"></script>
<script>report('frame refused', location.host);</script>
"""


class OtherHostSignInTest(harness.E2ETestCase):
    def test_another_hosts_frame_and_file_get_no_sign_in_dialog(self):
        self.site.route("/", lambda handler: (200, {"Content-Type": "text/html; charset=utf-8"}, FRAMED))
        refused = (401, {"WWW-Authenticate": 'Basic realm="Look-alike"', "Content-Type": "text/html"},
                   REFUSED_FRAME)
        self.site.route("/guarded", lambda handler: refused)
        self.site.route("/guarded.png", lambda handler: refused)
        program = self.start_program()
        program.wait_window()
        self.assertEqual(self.site.wait_report("frame refused"), f"127.0.0.1:{harness.SECOND_PORT}")
        self.assertTrue(self.site.wait_report("image refused"))
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
