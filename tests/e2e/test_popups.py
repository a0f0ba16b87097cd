"""Windows that pages open: a sign-in pop-up of another host that reports
back to its opener, windows without an address whose first page decides where
they belong, unsized windows of the site and of other hosts, a file opened in
a new window, and pop-ups that no user action asked for. The site is on
localhost:18081, the "identity provider" on 127.0.0.1:18082."""

import time

import harness
from test_window_state import decode

PROVIDER = f"http://127.0.0.1:{harness.SECOND_PORT}"
MAIN_SIZE = (1200, 780)
FILE_BYTES = b"the real file\n"
PRIVATE_BYTES = b"the attachment behind the sign-in\n"
STARTED = "Start downloading~"
SAVED = "Download successful, saved to download directory~"


def private_file(handler):
    """The file behind the site's sign-in, whose cookie is SameSite=Strict: without it, the sign-in page."""
    if "strict=s3cret" in handler.headers.get("Cookie", ""):
        return 200, {"Content-Type": "text/plain"}, PRIVATE_BYTES
    return 200, {"Content-Type": "text/html"}, b"<!doctype html><title>Sign in</title><p>please sign in"


def notes(handler):
    """The file behind the site's login: without the session cookie, the login page."""
    if "login=yes" in handler.headers.get("Cookie", ""):
        return 200, {"Content-Type": "text/plain", "Content-Disposition": 'attachment; filename="notes.txt"'}, FILE_BYTES
    return 200, {"Content-Type": "text/html"}, b"<!doctype html><title>Log in</title><form>log in</form>"


class PopUpsCase(harness.E2ETestCase):
    site_root = harness.FIXTURES / "popups"

    def setUp(self):
        super().setUp()
        self.site.route("/files/notes.txt", notes)
        self.site.route("/files/private.txt", private_file)
        self.opened_outside = self.home.use_fake_browser()

    def start(self, name=None, env=None):
        program = self.start_program(name, env)
        main = program.wait_window()
        loaded = self.site.wait_report("loaded")
        return program, main, loaded

    def windows(self, program):
        output = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False)
        return output.split()

    def wait_other_window(self, program, main):
        """The X id of the program's visible window other than `main`."""
        return self.wait_new_window(program, [main])

    def wait_new_window(self, program, known):
        """The X id of the program's visible window that is none of `known`."""
        return harness.wait_until(lambda: next((w for w in self.windows(program) if w not in known), None),
                                  message="a new window")

    def transient_for(self, window):
        output = self.display.run("xprop", "-id", window, "WM_TRANSIENT_FOR")
        return str(int(output.split("#")[1], 16))

    def wait_only(self, program, main):
        harness.wait_until(lambda: self.windows(program) == [main], message="the main window alone")

    def outside(self):
        return self.opened_outside.read_text().splitlines() if self.opened_outside.exists() else []

    def centre(self, window):
        x, y, width, height = self.x.geometry(window)
        return x + width // 2, y + height // 2


class PopUpsTest(PopUpsCase):
    def test_a_sign_in_pop_up_reports_back_to_its_opener_and_closes(self):
        program, main, loaded = self.start()
        self.x.click(main, *loaded["buttons"]["signin"])
        popup = self.wait_other_window(program, main)
        # The pop-up and its opener talk both ways: it says it is ready, and is sent a challenge.
        ready = self.site.wait_report("signin-ready")
        self.assertEqual(ready["challenge"], "c-42")
        self.assertEqual(tuple(ready["size"]), (480, 520))
        self.assertEqual(self.x.geometry(popup)[2:], (480, 520))
        # Its title names the provider's host.
        harness.wait_until(lambda: self.x.name(popup) == f"Provider sign-in \u2014 127.0.0.1:{harness.SECOND_PORT}",
                           message="the pop-up's title")
        self.assertEqual(self.transient_for(popup), main)
        (main_x, main_y), (popup_x, popup_y) = self.centre(main), self.centre(popup)
        self.assertLessEqual(abs(main_x - popup_x), 40)
        self.assertLessEqual(abs(main_y - popup_y), 40)

        # A new-window link of the provider's page, where no page script runs, opens in the browser.
        self.x.click(popup, *ready["help"])
        harness.wait_until(self.outside, message="the provider's link opened outside")
        self.assertEqual(self.outside(), [f"{PROVIDER}/page.html?help"])
        self.assertEqual(len(self.windows(program)), 2)

        self.x.click(popup, *ready["allow"])
        self.assertEqual(self.site.wait_report("token"),
                         {"shown": "token-for-c-42", "path": "/", "fromPopup": True})
        self.wait_only(program, main)
        # The main window never left the site's page.
        self.assertEqual([path for method, path, headers in self.site.requests if path == "/"], ["/"])
        self.assertEqual(program.stop(), 0)

    def test_where_new_windows_go(self):
        program, main, loaded = self.start()
        # Opened at load, without a user action: refused, like browsers block pop-ups.
        self.assertEqual(loaded["refused"], [True, True, True, True])

        # Windows of the app: its pages get the bridge and their opener.
        in_app = {
            "blank": {"size": list(MAIN_SIZE)},    # an empty window, then its address
            "unsized": {"size": list(MAIN_SIZE)},  # a page of the site without a size
        }
        for action, expected in in_app.items():
            with self.subTest(action):
                self.x.click(main, *loaded["buttons"][action])
                opened = self.wait_other_window(program, main)
                page = self.site.wait_report(f"page?{action}")
                self.assertEqual(page, {"host": f"localhost:{harness.SITE_PORT}", "opener": True, "bridge": "object",
                                        **expected})
                harness.wait_until(lambda: self.x.name(opened) == "A page", message="the window's title")
                self.x.close(opened)
                self.wait_only(program, main)
                self.assertFalse(self.x.minimized(main))

        # Another host's pages go to the browser, and no empty window stays.
        for count, action in enumerate(["blank-outside", "unsized-outside"], start=1):
            with self.subTest(action):
                self.x.click(main, *loaded["buttons"][action])
                harness.wait_until(lambda: len(self.outside()) == count, message="a page opened outside")
                self.assertEqual(self.outside()[-1], f"{PROVIDER}/page.html?{action}")
                self.wait_only(program, main)

        # A file of the site is saved with the site's cookie, and no empty window stays.
        self.x.click(main, *loaded["buttons"]["download"])
        saved = self.home.downloads / "notes.txt"
        harness.wait_until(lambda: saved.exists(), message="the file saved")
        self.assertEqual(saved.read_bytes(), FILE_BYTES)
        self.wait_only(program, main)

        self.assertEqual(program.stop(), 0)
        self.assertEqual(len(self.outside()), 2)
        self.assertFalse([path for method, path, headers in self.site.requests if "auto" in path])

    def start_compose(self):
        """The program, its main window, a compose window the site opened and its buttons; the main window
        has since gone to another host, so that it has a page to go back to."""
        program, main, loaded = self.start()
        self.x.click(main, *loaded["buttons"]["compose"])
        compose = self.wait_other_window(program, main)
        buttons = self.site.wait_report("compose")["buttons"]
        self.x.click(compose, *buttons["away"])
        self.assertEqual(self.site.wait_report("page?away")["host"], f"127.0.0.1:{harness.SECOND_PORT}")
        return program, main, compose, buttons

    def test_a_window_the_site_opened_answers_for_itself(self):
        program, main, compose, buttons = self.start_compose()

        # Its download goes with its own page's cookies, and it shows the notices itself.
        self.x.click(compose, *buttons["attachment"])
        self.assertEqual(self.site.wait_report("compose-reply"), None)
        self.assertEqual((self.site.wait_report("compose-toast-1"), self.site.wait_report("compose-toast-2")),
                         (STARTED, SAVED))
        self.assertEqual((self.home.downloads / "private.txt").read_bytes(), PRIVATE_BYTES)

        # Its history keys go back in it, not in the main window.
        self.x.click(compose, *buttons["next"])
        self.site.wait_report("page?next-in-compose")
        self.x.key(compose, "alt+Left")
        harness.wait_until(lambda: self.x.name(compose) == "Compose", message="the compose window back")
        # The main window still shows the other host's page, not the site's page it came from.
        self.assertIn(f"127.0.0.1:{harness.SECOND_PORT}", self.x.name(main))

        # A window it opens belongs to it: transient for it, not for the main window.
        self.x.click(compose, *buttons["another"])
        third = self.wait_new_window(program, [main, compose])
        self.assertEqual(self.site.wait_report("page?from-compose")["host"], f"localhost:{harness.SITE_PORT}")
        self.assertEqual(self.transient_for(third), compose)
        self.assertEqual(self.transient_for(compose), main)
        self.assertEqual(program.stop(), 0)
        self.assertEqual(sorted(path.name for path in self.home.downloads.iterdir()), ["private.txt"])

    def test_a_frame_of_another_origin_in_a_window_the_site_opened_acts_in_that_window(self):
        # The compose window goes to a page with a frame of another origin.
        program, main, compose, buttons = self.start_compose()
        self.x.click(compose, *buttons["framed"])
        self.assertEqual(self.site.wait_report("inner"),
                         {"origin": f"http://localhost:{harness.SECOND_PORT}", "framed": True, "bridge": "object"})
        harness.wait_until(lambda: self.x.name(compose) == "Framed", message="the compose window's framed page")

        # The frame's bridge calls are the compose window's: it goes full screen and back, the main window never.
        fullscreen = "_NET_WM_STATE_FULLSCREEN"
        self.x.click(compose, 200, 150)
        self.assertIs(self.site.wait_report("inner-fullscreen-1"), True)
        harness.wait_until(lambda: fullscreen in self.x.net_wm_state(compose), message="the compose window full screen")
        self.assertNotIn(fullscreen, self.x.net_wm_state(main))
        self.x.click(compose, 200, 150)
        self.assertIs(self.site.wait_report("inner-fullscreen-2"), False)
        harness.wait_until(lambda: fullscreen not in self.x.net_wm_state(compose), message="full screen to end")

        # Alt+Left in the frame goes back in the compose window, not in the main window.
        self.x.key(compose, "alt+Left")
        harness.wait_until(lambda: self.x.name(compose) == "Compose", message="the compose window back")
        self.assertIn(f"127.0.0.1:{harness.SECOND_PORT}", self.x.name(main))
        self.assertEqual(program.stop(), 0)

    def test_links_go_where_their_targets_say(self):
        self.site.route("/", lambda handler: (302, {"Location": "/links.html"}, b""))
        program = self.start_program()
        main = program.wait_window()
        link = {name: self.site.wait_report(f"link-{name}")
                for name in ("blank", "new", "named", "attachment", "side", "parent", "top")}

        # A new window's link of the site opens a window of the app, and the page that had it stays.
        for name in ("blank", "new", "named"):
            with self.subTest(name):
                self.x.click(main, *link[name])
                opened = self.wait_other_window(program, main)
                page = self.site.wait_report(f"page?{name}-link")
                self.assertEqual((page["host"], page["bridge"]), (f"localhost:{harness.SITE_PORT}", "object"))
                self.x.close(opened)
                self.wait_only(program, main)
                self.assertNotIn("links-left", self.site.reports)
                self.assertEqual(self.x.name(main), "Links")

        # A file in a new window is saved, and the page that had the link tells.
        self.x.click(main, *link["attachment"])
        self.assertEqual((self.site.wait_report("links-toast-1"), self.site.wait_report("links-toast-2")),
                         (STARTED, SAVED))
        self.assertEqual((self.home.downloads / "notes.txt").read_bytes(), FILE_BYTES)
        self.wait_only(program, main)

        # A frame's name, the frame around a frame, and the whole window.
        self.x.click(main, *link["side"])
        self.assertEqual(self.site.wait_report("target?side"), {"framed": True, "name": "side"})
        self.x.click(main, *link["parent"])
        self.assertEqual(self.site.wait_report("target?parent"), {"framed": True, "name": "middle"})
        self.assertNotIn("links-left", self.site.reports)
        self.x.click(main, *link["top"])
        self.assertEqual(self.site.wait_report("target?top"), {"framed": False, "name": ""})
        harness.wait_until(lambda: self.x.name(main) == "A target", message="the whole window on the link's page")
        self.assertEqual(self.windows(program), [main])
        self.assertEqual(program.stop(), 0)

    def test_quitting_with_a_pop_up_open_saves_the_main_window_only(self):
        program, main, loaded = self.start()
        self.x.click(main, *loaded["buttons"]["signin"])
        self.wait_other_window(program, main)
        self.site.wait_report("signin-ready")
        self.assertEqual(program.stop(), 0)
        state = decode((self.home.config / "com.lumo.3fa9c2" / ".window-state").read_bytes())
        self.assertEqual(list(state), ["lumo"])
        self.assertEqual(state["lumo"][:2], (float(MAIN_SIZE[0]), float(MAIN_SIZE[1])))


class LeaveQuestionTest(PopUpsCase):
    """A window the site opened asks its page before it goes, as a browser's tab does; quitting asks every
    page, a signal none."""

    def setUp(self):
        super().setUp()
        self.widgets = harness.Widgets()
        self.addCleanup(self.widgets.close)

    def draft(self, program, main, loaded, number, text=None):
        """Opens the site's draft window `number`, a mail's compose window (and types `text` into it); its
        X id."""
        x, y = loaded["buttons"]["draft"]
        menu_bar = self.x.geometry(main)[3] - loaded["height"]
        self.x.click(main, x, y + menu_bar)
        window = self.wait_other_window(program, main)
        self.site.wait_report(f"draft?{number}")
        if text:
            self.x.type(window, text)
            self.site.wait_report(f"text?{number}={text}")
        return window

    def answer(self, program, button):
        self.x.click_center(self.widgets.wait(program, "push button", button, sensitive=True))

    def test_closing_a_window_the_site_opened_asks_its_page_first(self):
        program, main, loaded = self.start(env=self.widgets.env())
        # A page without a question lets its window go at once.
        self.x.close(self.draft(program, main, loaded, 1))
        self.wait_only(program, main)

        draft = self.draft(program, main, loaded, 2, "unsaved draft")
        self.x.close(draft)
        self.widgets.wait(program, "push button", "Leave")
        time.sleep(3)  # what the issue asks: the window is still there a while later
        self.assertIn(draft, self.windows(program))
        self.answer(program, "Stay")
        self.assertEqual(self.site.wait_report("stayed?2-1"), "unsaved draft")
        self.assertIn(draft, self.windows(program))

        # Ctrl+W asks the same; Leave lets the window go, and the main window stays as it was.
        self.x.key(draft, "ctrl+w")
        self.answer(program, "Leave")
        self.wait_only(program, main)
        self.assertFalse(self.x.minimized(main))
        self.assertEqual(program.stop(), 0)

    def test_quitting_asks_the_pages_with_a_question_and_a_signal_does_not(self):
        program, main, loaded = self.start("harbovane_e2e_menu", self.widgets.env())
        draft = self.draft(program, main, loaded, 1, "unsaved draft")
        self.x.key(main, "ctrl+q")
        self.answer(program, "Stay")
        self.assertEqual(self.site.wait_report("stayed?1-1"), "unsaved draft")
        self.assertTrue(program.running())
        self.assertIn(draft, self.windows(program))
        self.x.key(main, "ctrl+q")
        self.answer(program, "Leave")
        self.assertEqual(program.wait_exit(), 0)

        self.site.clear()
        program, main, loaded = self.start("harbovane_e2e_menu", self.widgets.env())
        self.draft(program, main, loaded, 1, "unsaved draft")
        self.assertEqual(program.stop(), 0)
        self.assertNotIn("stayed?1-1", self.site.reports)


if __name__ == "__main__":
    harness.main()
