"""Permission prompts and web notifications in the real program.

A page of the configured host gets a prompt in the window, answered here with
real keys, and the answer holds after a restart; a page of another host is
denied without one. Notifications go to a mock notification server on a
private session bus (python3-dbusmock), whose signals stand in for the
user's click and dismissal.
"""

import json
import os
import re
import subprocess
import time

import harness

MODE_HEADERS = {"Content-Type": "text/plain"}
DEBIAN_PYTHON = "/usr/bin/python3"  # the Python that has python3-dbusmock
BUS_NAME = "org.freedesktop.Notifications"
BUS_PATH = "/org/freedesktop/Notifications"


class PermissionCase(harness.E2ETestCase):
    site_root = harness.FIXTURES / "permissions"

    def serve_mode(self, mode):
        self.site.route("/mode", lambda handler: (200, MODE_HEADERS, mode.encode()))

    def permission_file(self):
        return self.home.config / "harbovane" / "permissions.json"

    def ask(self, window):
        """Clicks the page once it is ready: WebKit lets a page ask only on the user's input."""
        self.site.wait_report("ready")
        self.x.click(window, 300, 300)

    def answer_prompt(self, window, *keys):
        """Answers the prompt with real keys once it takes them: it ignores
        keys in its first second on screen."""
        self.site.wait_report("prompt-shown")
        time.sleep(1.5)
        self.x.key(window, *keys)

    def restart(self, program, env=None):
        self.assertEqual(program.stop(), 0)
        self.site.clear()
        program = self.start_program(env=env)
        program.wait_window()
        return program


class PromptTest(PermissionCase):
    def test_an_answer_through_the_prompt_is_remembered_after_a_restart(self):
        # (keys that answer, the answer the page gets, the decision in the file,
        # Notification.permission and the query's state in the next run). WebKit
        # shows a denial restored at start as not asked yet, and both agree.
        cases = [(["Tab", "Return"], "granted", "allow", {"permission": "granted", "query": "granted"}),
                 (["Escape"], "denied", "deny", {"permission": "default", "query": "prompt"})]
        for keys, result, decision, restored in cases:
            with self.subTest(keys=keys):
                self.home.remove()
                self.home = harness.Home()
                self.site.clear()
                self.serve_mode("request")
                program = self.start_program()
                window = program.wait_window()
                self.assertEqual(self.site.wait_report("start"), {"permission": "default", "query": "prompt"})
                self.ask(window)
                self.answer_prompt(window, *keys)
                self.assertEqual(self.site.wait_report("answer"),
                                 {"result": result, "permission": result, "query": result})

                program = self.restart(program)
                self.assertEqual(json.loads(self.permission_file().read_text()),
                                 {"http://localhost:18081": {"notifications": decision}})
                # Known at once, and asked again without a prompt: the answer
                # would wait for a key otherwise.
                self.assertEqual(self.site.wait_report("start"), restored)
                self.ask(program.window)
                self.assertEqual(self.site.wait_report("answer")["result"], result)
                self.assertNotIn("prompt-shown", self.site.reports)
                self.assertEqual(program.stop(), 0)

    def test_another_host_is_denied_without_a_prompt(self):
        self.serve_mode("other")
        program = self.start_program()
        self.ask(program.wait_window())
        self.assertEqual(self.site.wait_report("other-answer"),
                         {"result": "denied", "permission": "denied", "query": "denied",
                          "origin": "http://127.0.0.1:18082"})
        self.assertNotIn("prompt-shown", self.site.reports)
        self.assertFalse(self.permission_file().exists())
        self.assertEqual(program.stop(), 0)

    def test_a_frame_of_another_host_learns_nothing_of_the_sites_permissions(self):
        self.permission_file().parent.mkdir(parents=True)
        self.permission_file().write_text(
            '{"http://localhost:18081": {"notifications": "allow", "camera": "allow"}}')
        self.serve_mode("queried")
        program = self.start_program()
        program.wait_window()
        self.assertEqual(self.site.wait_report("queried localhost:18081"),
                         {"notifications": "granted", "camera": "granted", "microphone": "prompt",
                          "geolocation": "prompt", "permission": "granted"})
        # The frame is answered for its own origin, as a page of its host would be.
        self.assertEqual(self.site.wait_report("queried 127.0.0.1:18082"),
                         {"notifications": "prompt", "camera": "denied", "microphone": "denied",
                          "geolocation": "denied", "permission": "default"})
        self.assertEqual(program.stop(), 0)

    def test_a_damaged_file_is_set_aside_and_the_user_asked_again(self):
        self.permission_file().parent.mkdir(parents=True)
        self.permission_file().write_text('{"http://localhost:18081": {"notifications": "allow"')
        self.serve_mode("request")
        program = self.start_program()
        window = program.wait_window()
        self.assertEqual(self.site.wait_report("start"), {"permission": "default", "query": "prompt"})
        self.ask(window)
        # Deny has the focus, so that typing meant for the page grants nothing.
        self.answer_prompt(window, "Return")
        self.assertEqual(self.site.wait_report("answer")["result"], "denied")
        self.assertEqual(program.stop(), 0)
        self.assertIn(f"The permission file {self.permission_file()} is damaged (EOF while parsing an object "
                      f"at line 1 column 52); it was moved to {self.permission_file()}.damaged", program.stderr())
        damaged = self.permission_file().with_name("permissions.json.damaged")
        self.assertEqual(damaged.read_text(), '{"http://localhost:18081": {"notifications": "allow"')
        self.assertEqual(json.loads(self.permission_file().read_text()),
                         {"http://localhost:18081": {"notifications": "deny"}})


# Holds the display's clipboard with a text of another program, as the
# clipboard holds what the user copied elsewhere.
CLIPBOARD_OWNER = """
import sys, gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1], -1)
print("ready", flush=True)
Gtk.main()
"""


class FrameTest(PermissionCase):
    """A frame of another host (at 127.0.0.1:18082) inside the site's page."""

    def hold_clipboard(self, text):
        owner = subprocess.Popen([DEBIAN_PYTHON, "-c", CLIPBOARD_OWNER, text], env=self.display.env,
                                 stdout=subprocess.PIPE, text=True)
        self.addCleanup(owner.wait, timeout=harness.DEFAULT_TIMEOUT)
        self.addCleanup(owner.terminate)
        self.assertEqual(owner.stdout.readline().strip(), "ready")

    def test_a_frame_of_another_host_is_denied_the_clipboard_without_a_prompt(self):
        # (what the site was allowed earlier, what a click on the site's own
        # page reads: None when it is not tried)
        for stored, site_reads in ((None, None), ("allow", "copied elsewhere")):
            with self.subTest(stored=stored):
                self.home.remove()
                self.home = harness.Home()
                self.site.clear()
                site_answers = {"clipboard-read": stored, "geolocation": stored}
                if stored:
                    self.permission_file().parent.mkdir(parents=True)
                    self.permission_file().write_text(json.dumps({"http://localhost:18081": site_answers}))
                self.hold_clipboard("copied elsewhere")
                self.serve_mode("clipboard")
                program = self.start_program()
                window = program.wait_window()
                self.site.wait_report("ready")
                # The site's answers are not the frame's (WebKit answers a frame's
                # queries itself, and knows no clipboard-read query).
                self.assertEqual(self.site.wait_report("frame-query"), "denied")
                if site_reads:
                    self.x.click(window, 600, 500)
                    self.assertEqual(self.site.wait_report("site-read"), site_reads)
                self.x.click(window, 200, 150)
                self.assertEqual(self.site.wait_report("frame-read"), "NotAllowedError")
                self.assertNotIn("prompt-shown", self.site.reports)
                self.assertEqual(program.stop(), 0)
                # Nothing was decided for the site on the frame's behalf.
                file = self.permission_file()
                self.assertEqual(json.loads(file.read_text()) if file.exists() else None,
                                 {"http://localhost:18081": site_answers} if stored else None)


    def test_a_click_on_the_site_passed_on_to_the_frame_gives_it_nothing(self):
        # (what the site was allowed earlier, whether the site reads in the
        # same click first): with the site's grant, and on a fresh profile,
        # where a prompt would name the site.
        for stored, site_reads in (("allow", False), (None, False), ("allow", True)):
            with self.subTest(stored=stored, site_reads=site_reads):
                self.home.remove()
                self.home = harness.Home()
                self.site.clear()
                if stored:
                    self.permission_file().parent.mkdir(parents=True)
                    self.permission_file().write_text(json.dumps({"http://localhost:18081": {"clipboard-read": stored}}))
                self.hold_clipboard("a secret")
                self.serve_mode("read-and-forward" if site_reads else "forward")
                program = self.start_program()
                window = program.wait_window()
                self.site.wait_report("ready")
                self.x.click(window, 600, 500)
                self.assertEqual(self.site.wait_report("frame-read"), "NotAllowedError")
                if site_reads:
                    self.assertEqual(self.site.wait_report("site-read"), "a secret")
                self.assertNotIn("prompt-shown", self.site.reports)
                self.assertEqual(program.stop(), 0)
                file = self.permission_file()
                self.assertEqual(json.loads(file.read_text()) if file.exists() else None,
                                 {"http://localhost:18081": {"clipboard-read": stored}} if stored else None)


class SignInFrameTest(PermissionCase):
    """The sign-in frame of an identity provider (at 127.0.0.1:18082) inside the
    site's page, asking for the cookie the provider set on its own page."""

    QUESTION = "127.0.0.1 wants to use its cookies on localhost:18081"

    def setUp(self):
        super().setUp()
        provider = (harness.FIXTURES / "permissions" / "provider.html").read_bytes()
        self.site.route("/provider", lambda handler: (
            200, {"Content-Type": "text/html", "Set-Cookie": "idp=signed-in; Path=/; Max-Age=3600"}, provider))
        self.site.route("/cookie", lambda handler: (200, MODE_HEADERS, (handler.headers["Cookie"] or "").encode()))
        self.serve_mode("signin")

    def ask_in_frame(self, program):
        """Signs in on the provider's own page with a click, then clicks the
        provider's frame in the site's page, which asks for its cookie."""
        window = program.wait_window()
        self.assertEqual(self.site.wait_report("provider-ready"), "idp=signed-in")
        self.x.click(window, 600, 500)
        # Until it asks, the frame has no cookie, neither in the page nor sent.
        self.assertEqual(self.site.wait_report("frame-start"), {"document": "", "sent": ""})
        self.x.click(window, 200, 150)

    def test_the_frame_gets_its_cookie_only_when_the_user_allows_it_and_the_answer_is_kept(self):
        # (the prompt's button, what the frame then has, the decision in the file)
        cases = [("Allow", {"result": "granted", "document": "idp=signed-in", "sent": "idp=signed-in"}, "allow"),
                 ("Deny", {"result": "NotAllowedError", "document": "", "sent": ""}, "deny")]
        for button, answer, decision in cases:
            with self.subTest(button=button):
                self.home.remove()
                self.home = harness.Home()
                self.site.clear()
                widgets = harness.Widgets()
                self.addCleanup(widgets.close)
                program = self.start_program(env=widgets.env())
                self.ask_in_frame(program)
                widgets.wait(program, "label", self.QUESTION)
                self.x.click_center(widgets.wait(program, "push button", button, sensitive=True))
                self.assertEqual(self.site.wait_report("frame-answer"), answer)

                program = self.restart(program, env=widgets.env())
                self.assertEqual(json.loads(self.permission_file().read_text()),
                                 {"http://localhost:18081": {"storage-access:127.0.0.1": decision}})
                # Answered at once in the next run: a prompt would wait for the user.
                self.ask_in_frame(program)
                self.assertEqual(self.site.wait_report("frame-answer"), answer)
                self.assertNotIn("prompt-shown", self.site.reports)
                self.assertEqual(program.stop(), 0)


class NotificationServer:
    """A private session bus with python3-dbusmock's notification daemon on it."""

    def __init__(self, capabilities=None):
        output = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                                capture_output=True, text=True, check=True, timeout=harness.DEFAULT_TIMEOUT)
        self.address, pid = output.stdout.split()
        self.bus_pid = int(pid)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        parameters = ["--parameters", json.dumps({"capabilities": capabilities})] if capabilities else []
        self.mock = subprocess.Popen([DEBIAN_PYTHON, "-m", "dbusmock", "--template", "notification_daemon",
                                      *parameters], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_until(lambda: self._gdbus("org.freedesktop.DBus.Mock.GetCalls", check=False) is not None,
                           message="the mock notification server")

    def _gdbus(self, method, *args, check=True):
        done = subprocess.run(["gdbus", "call", "--address", self.address, "--dest", BUS_NAME, "--object-path",
                               BUS_PATH, "--method", method, *args],
                              capture_output=True, text=True, timeout=harness.DEFAULT_TIMEOUT)
        if done.returncode != 0:
            if check:
                raise AssertionError(f"gdbus {method} failed: {done.stderr.strip()}")
            return None
        return done.stdout

    def notify_calls(self):
        """The text of every Notify call the server got (gdbus's GVariant text)."""
        calls = self._gdbus("org.freedesktop.DBus.Mock.GetCalls")
        # gdbus names the type of the first call's time only.
        return [call for call in re.findall(r"\((?:uint64 )?\d+, '([^']+)', (\[.*?\])\)", calls, re.S)
                if call[0] == "Notify"]

    def emit(self, name, signature, args):
        self._gdbus("org.freedesktop.DBus.Mock.EmitSignal", BUS_NAME, name, signature, args)

    def close(self):
        self.mock.terminate()
        self.mock.wait(timeout=harness.DEFAULT_TIMEOUT)
        os.kill(self.bus_pid, 15)


class NotificationTest(PermissionCase):
    def setUp(self):
        super().setUp()
        self.server = NotificationServer()
        self.addCleanup(self.server.close)

    def start_notifying(self, texts, server=None):
        """Starts the program allowed to notify, with a page that shows `texts` ([title, body] pairs)."""
        self.permission_file().parent.mkdir(parents=True, exist_ok=True)
        self.permission_file().write_text('{"http://localhost:18081": {"notifications": "allow"}}')
        self.serve_mode("texts")
        self.site.route("/texts", lambda handler: (200, {"Content-Type": "application/json"},
                                                   json.dumps(texts).encode()))
        program = self.start_program(env={"DBUS_SESSION_BUS_ADDRESS": (server or self.server).address})
        program.wait_window()
        self.assertEqual(self.site.wait_report("sent"), len(texts))
        return program

    def test_a_page_text_reaches_the_desktop_as_text_and_cut(self):
        link = '<a href="http://127.0.0.1:18082/">link</a> & <img src="file:///etc/passwd">'
        escaped = ("&lt;a href=&quot;http://127.0.0.1:18082/&quot;&gt;link&lt;/a&gt; &amp; "
                   "&lt;img src=&quot;file:///etc/passwd&quot;&gt;")
        long_body = link + "b" * 20000
        # (the server's capabilities, the body the server gets); the title is
        # never markup, and both are cut to a few lines' worth.
        cases = [(None, escaped + "b" * (1000 - len(link)) + "\u2026"),
                 ("body", link + "b" * (1000 - len(link)) + "\u2026")]
        for capabilities, body in cases:
            with self.subTest(capabilities=capabilities):
                self.site.clear()
                server = NotificationServer(capabilities)
                self.addCleanup(server.close)
                program = self.start_notifying([["<b>T</b>" * 100, long_body]], server)
                calls = harness.wait_until(server.notify_calls, message="a Notify call")
                title = ("<b>T</b>" * 100)[:200] + "\u2026"
                self.assertTrue(calls[0][1].startswith(f"[<'harbovane'>, <uint32 0>, <''>, <'{title}'>, <'{body}'>, "),
                                calls[0][1][:1500])
                self.assertEqual(program.stop(), 0)

    def test_a_flood_keeps_a_few_notifications_and_closes_the_older_ones(self):
        count = 20
        program = self.start_notifying([[f"flood {index}", "a message"] for index in range(count)])
        # The newest reaches the desktop; all but the last eight were closed
        # for the page as if dismissed.
        harness.wait_until(lambda: any("<'flood 19'>" in call[1] for call in self.server.notify_calls()),
                           message="the last notification on the desktop")
        for index in range(count - 8):
            self.site.wait_report(f"closed-{index}")
        self.assertFalse([key for key in self.site.reports if key in {f"closed-{i}" for i in range(count - 8, count)}])
        self.assertLessEqual(len(self.server.notify_calls()), count)
        self.assertEqual(program.stop(), 0)

    def test_a_remembered_allowance_answers_a_timer_without_the_user(self):
        # A mail front end asks again from its refresh timer, long after any
        # click: the remembered answer holds, and its notice shows.
        self.permission_file().parent.mkdir(parents=True)
        self.permission_file().write_text('{"http://localhost:18081": {"notifications": "allow"}}')
        self.serve_mode("timer")
        program = self.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.server.address})
        program.wait_window()
        self.assertEqual(self.site.wait_report("timer-answer", timeout=40), "granted")
        calls = harness.wait_until(self.server.notify_calls, message="a Notify call")
        self.assertIn("<'New mail'>, <'from the timer'>", calls[0][1])
        self.assertEqual(program.stop(), 0)

    def test_a_notification_reaches_the_desktop_and_its_click_presents_the_window(self):
        # Allowed in an earlier run: Notification.permission says so from the start.
        self.permission_file().parent.mkdir(parents=True)
        self.permission_file().write_text('{"http://localhost:18081": {"notifications": "allow"}}')
        self.serve_mode("notify")
        program = self.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.server.address})
        window = program.wait_window()
        self.assertEqual(self.site.wait_report("start"), {"permission": "granted", "query": "granted"})
        calls = harness.wait_until(self.server.notify_calls, message="a Notify call")
        self.assertEqual(len(calls), 1)
        arguments = calls[0][1]
        self.assertTrue(arguments.startswith("[<'harbovane'>, <uint32 0>, <''>, <'Hello from the site'>, "
                                             "<'A message for you'>, <['default', 'Open']>, "
                                             "<{'image-data': <(128, 128, 512, true, 8, 4, [byte "), arguments[:300])
        self.site.wait_report("shown")

        self.display.run("xdotool", "windowminimize", "--sync", window)
        harness.wait_until(lambda: self.x.minimized(window), message="the window minimised")
        self.server.emit("ActionInvoked", "us", "[<uint32 1>, <'default'>]")
        self.assertEqual(self.site.wait_report("clicked"), True)
        harness.wait_until(lambda: not self.x.minimized(window), message="the window presented")
        harness.wait_until(lambda: self.display.run("xdotool", "getactivewindow").strip() == window,
                           message="the window focused")

        self.server.emit("NotificationClosed", "uu", "[<uint32 1>, <uint32 2>]")
        self.assertEqual(self.site.wait_report("closed"), True)
        self.assertNotIn("error", self.site.reports)
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
