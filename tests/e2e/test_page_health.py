"""A page that goes wrong, in the real program: one that stops responding
gets the bar with Wait and Reload, and goes when it answers again; a site
that cannot be reached gets the window's own error view, which says why and
shows the site by itself once it answers; a page with an HTTP error status is
the site's own page."""

import threading
import time

import harness

# A page that reports "loaded-N" for its Nth request and, on the requests
# LOOPING names, runs a script that does not end a second after it loaded,
# for HANG milliseconds (forever when negative).
PAGE = """<!doctype html><meta charset="utf-8"><script src="/harness/report.js"></script>
<script>
  report('loaded-COUNT');
  if (LOOPING) setTimeout(() => { const end = Date.now() + HANG; while (HANG < 0 || Date.now() < end); }, 1000);
</script><p>COUNT</p>"""

UNREACHABLE_PORT = 18083  # the start address of harbovane_e2e_unreachable
UNREACHABLE_MESSAGE = (f"The site cannot be reached. 127.0.0.1:{UNREACHABLE_PORT} refused the connection.\n"
                       "The app tries again by itself.")


def counted_page(looping, hang_ms=-1):
    """A route serving PAGE, looping on the requests whose number is in `looping`."""
    served = []
    lock = threading.Lock()

    def answer(handler):
        with lock:
            served.append(handler.path)
            count = len(served)
        body = (PAGE.replace("COUNT", str(count)).replace("LOOPING", "true" if count in looping else "false")
                .replace("HANG", str(hang_ms)))
        return 200, {"Content-Type": "text/html; charset=utf-8"}, body.encode()
    return answer


class UnresponsivePageTest(harness.E2ETestCase):
    def start(self, route):
        self.site.route("/", route)
        self.widgets = harness.Widgets()
        self.addCleanup(self.widgets.close)
        program = self.start_program(env=self.widgets.env())
        window = program.wait_window()
        self.assertIsNone(self.site.wait_report("loaded-1"))
        return program, window

    def wait_bar(self, program, window):
        """Types into the page until the window says that it does not respond: WebKit notices a web
        process that does not answer when a key it handed it goes unanswered."""
        def shown():
            self.x.key(window, "a")
            return self.widgets.find(program, "push button", "Wait")
        return harness.wait_until(shown, interval=1, message="the bar of a page that is not responding")

    def test_reload_on_the_bar_brings_back_a_page_that_hangs_for_good(self):
        program, window = self.start(counted_page(looping={1}))
        self.wait_bar(program, window)
        # Nothing reloads it without the user.
        self.assertNotIn("loaded-2", self.site.reports)
        self.widgets.wait(program, "label", "This page is not responding.")
        self.assertTrue(self.widgets.find(program, "push button", "Reload", press=True))
        self.assertIsNone(self.site.wait_report("loaded-2", timeout=40))
        harness.wait_until(lambda: not self.widgets.find(program, "push button", "Wait"),
                           message="the bar to go")
        self.assertEqual(program.stop(), 0)

    def test_the_bar_goes_when_the_page_answers_again(self):
        program, window = self.start(counted_page(looping={1}, hang_ms=12000))
        self.wait_bar(program, window)
        harness.wait_until(lambda: not self.widgets.find(program, "push button", "Wait"), timeout=40,
                           interval=0.5, message="the bar to go")
        self.assertNotIn("loaded-2", self.site.reports)
        self.assertEqual(program.stop(), 0)

    def test_wait_hides_the_bar_until_the_user_tries_the_page_again(self):
        program, window = self.start(counted_page(looping={1}))
        self.x.click_center(self.wait_bar(program, window))
        harness.wait_until(lambda: not self.widgets.find(program, "push button", "Wait"), message="the bar to go")
        self.wait_bar(program, window)
        self.assertNotIn("loaded-2", self.site.reports)
        self.assertEqual(program.stop(), 0)


# The site's page: a link over the whole window to a page the site opens in a window of its own.
OPENER = b"""<!doctype html><meta charset="utf-8"><script src="/harness/report.js"></script>
<style>a { position: fixed; inset: 0; }</style>
<script>report('main-' + performance.now())</script><a href="/opened" target="_blank">open</a>"""


class UnresponsiveSharedProcessTest(harness.E2ETestCase):
    def test_reload_brings_back_every_window_whose_page_shared_the_process(self):
        loads = []
        self.site.route("/", lambda handler: (loads.append("main") or 200, {"Content-Type": "text/html"}, OPENER))
        opened = counted_page(looping={1})
        self.site.route("/opened", lambda handler: (loads.append("opened"), opened(handler))[1])
        widgets = harness.Widgets()
        self.addCleanup(widgets.close)
        program = self.start_program(env=widgets.env())
        main = program.wait_window()
        harness.wait_until(lambda: "main" in loads, message="the site's page")
        width, height = self.x.geometry(main)[2:]
        self.x.click(main, width // 2, height // 2)
        self.assertIsNone(self.site.wait_report("loaded-1"))
        window = harness.wait_until(lambda: next((w for w in self.display.run(
            "xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False).split() if w != main), None),
            message="the window the site opened")

        def bar():
            self.x.key(window, "a")
            return widgets.find(program, "push button", "Reload")
        harness.wait_until(bar, interval=1, message="the bar of a page that is not responding")
        self.assertTrue(widgets.find(program, "push button", "Reload", press=True))
        # The window that asked loads its page again, and so does the site's window, whose page's process it was.
        self.assertIsNone(self.site.wait_report("loaded-2", timeout=40))
        harness.wait_until(lambda: loads.count("main") == 2, timeout=40, message="the site's page loaded again")
        self.assertEqual(program.stop(), 0)


class UnreachableSiteTest(harness.E2ETestCase):
    def test_the_site_is_shown_by_itself_once_it_answers(self):
        widgets = harness.Widgets()
        self.addCleanup(widgets.close)
        program = self.start_program("harbovane_e2e_unreachable", env=widgets.env())
        program.wait_window()
        # The window's own view, which names the failure; the app keeps trying meanwhile.
        widgets.wait(program, "label", UNREACHABLE_MESSAGE)
        widgets.wait(program, "push button", "Reload")
        root = self.home.path / "site"
        root.mkdir()
        (root / "index.html").write_text(
            "<!doctype html><script>fetch('http://localhost:18081/report', {method: 'POST', mode: 'no-cors',"
            " body: JSON.stringify({key: 'up', value: null})});</script><p>Up</p>")
        # The site comes up a while later, once the waits between tries have grown to seconds: a
        # scene set, not a time measured.
        time.sleep(10)
        site = harness.StaticSite(root, UNREACHABLE_PORT)
        self.addCleanup(site.close)
        self.assertIsNone(self.site.wait_report("up", timeout=40))
        harness.wait_until(lambda: not widgets.find(program, "label", UNREACHABLE_MESSAGE),
                           message="the error view to go")
        self.assertEqual(program.stop(), 0)

    def test_an_http_error_status_is_the_sites_own_page(self):
        body = b"<!doctype html><script src='/harness/report.js'></script><script>report('error-page')</script>"
        self.site.route("/", lambda handler: (503, {"Content-Type": "text/html"}, body))
        program = self.start_program()
        program.wait_window()
        self.assertIsNone(self.site.wait_report("error-page"))
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
