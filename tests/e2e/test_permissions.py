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
                self.site.wait_report("prompt-shown")
                self.x.key(window, *keys)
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

    def test_a_damaged_file_is_set_aside_and_the_user_asked_again(self):
        self.permission_file().parent.mkdir(parents=True)
        self.permission_file().write_text('{"http://localhost:18081": {"notifications": "allow"')
        self.serve_mode("request")
        program = self.start_program()
        window = program.wait_window()
        self.assertEqual(self.site.wait_report("start"), {"permission": "default", "query": "prompt"})
        self.ask(window)
        self.site.wait_report("prompt-shown")
        # Deny has the focus, so that typing meant for the page grants nothing.
        self.x.key(window, "Return")
        self.assertEqual(self.site.wait_report("answer")["result"], "denied")
        self.assertEqual(program.stop(), 0)
        self.assertIn(f"The permission file {self.permission_file()} is damaged (EOF while parsing an object "
                      f"at line 1 column 52); it was moved to {self.permission_file()}.damaged", program.stderr())
        damaged = self.permission_file().with_name("permissions.json.damaged")
        self.assertEqual(damaged.read_text(), '{"http://localhost:18081": {"notifications": "allow"')
        self.assertEqual(json.loads(self.permission_file().read_text()),
                         {"http://localhost:18081": {"notifications": "deny"}})


class NotificationServer:
    """A private session bus with python3-dbusmock's notification daemon on it."""

    def __init__(self):
        output = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                                capture_output=True, text=True, check=True, timeout=harness.DEFAULT_TIMEOUT)
        self.address, pid = output.stdout.split()
        self.bus_pid = int(pid)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.mock = subprocess.Popen([DEBIAN_PYTHON, "-m", "dbusmock", "--template", "notification_daemon"],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
        return [call for call in re.findall(r"\(uint64 \d+, '([^']+)', (\[.*?\])\)", calls, re.S)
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
