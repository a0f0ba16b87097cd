"""The program in a desktop session: the launcher's unread count, the
desktop's colour scheme, and, under a Wayland compositor, the window's
app_id and focus with the activation tokens the desktop hands out.

Desktop services are stand-ins on a private session bus: python3-dbusmock
objects for the settings portal and the notification server, dbus-monitor for
the launcher's signals. The Wayland tests run sway headless (it refuses root,
so it runs as an unprivileged uid) and read the program's protocol log
(WAYLAND_DEBUG).
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from test_window_state import CONFIGURED_SIZE, decode

DEBIAN_PYTHON = "/usr/bin/python3"  # the Python that has python3-dbusmock
APPLICATION_ID = "com.lumo._3fa9c2"  # the desktop entry's name for configs/basic's identifier
BUNDLE_IDENTIFIER = "com.lumo.3fa9c2"
ENTRY_URI = f"application://{APPLICATION_ID}.desktop"

PORTAL = ("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings")
WATCHER = ("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher")
NOTIFICATIONS = ("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 "org.freedesktop.Notifications")
SHELL_NOTIFICATIONS = ("org.gtk.Notifications", "/org/gtk/Notifications", "org.gtk.Notifications")
APPLICATION = (APPLICATION_ID, "/" + APPLICATION_ID.replace(".", "/"), "org.freedesktop.Application")
UPDATE = re.compile(r'member=Update\s+string "([^"]*)"\s+array \[\s+dict entry\(\s+string "count"\s+'
                    r'variant\s+int64 (\d+)\s+\)\s+dict entry\(\s+string "count-visible"\s+variant\s+boolean (\w+)')


class DesktopBus(harness.SessionBus):
    """A private session bus with mock services and a monitor of its signals."""

    def __init__(self):
        super().__init__()
        self._processes = []
        self._log = tempfile.TemporaryFile("w+")
        self._spawn(["dbus-monitor", "--address", self.address,
                     "type='signal',interface='com.canonical.Unity.LauncherEntry'"], stdout=self._log)

    def _spawn(self, command, stdout=subprocess.DEVNULL):
        process = subprocess.Popen(command, env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address),
                                   stdout=stdout, stderr=subprocess.DEVNULL)
        self._processes.append(process)
        return process

    def mock(self, service, *template):
        """Puts a python3-dbusmock object for `service` (name, path, interface) on the bus; its process."""
        name, path, interface = service
        command = [DEBIAN_PYTHON, "-m", "dbusmock"]
        command += ["--template", *template] if template else [name, path, interface]
        process = self._spawn(command)
        harness.wait_until(lambda: self.call(service, "org.freedesktop.DBus.Mock.GetCalls", check=False),
                           message=f"the mock {name}")
        return process

    def call(self, service, method, *args, check=True):
        """Calls `method` with gdbus's GVariant texts; its output, or None when it failed and not `check`."""
        name, path, _ = service
        done = subprocess.run(["gdbus", "call", "--address", self.address, "--dest", name, "--object-path", path,
                               "--method", method, "--", *args], capture_output=True, text=True,
                              timeout=harness.DEFAULT_TIMEOUT)
        if done.returncode != 0:
            if check:
                raise AssertionError(f"gdbus {method} failed: {done.stderr.strip()}")
            return None
        return done.stdout

    def emit(self, service, name, signature, args):
        self.call(service, "org.freedesktop.DBus.Mock.EmitSignal", service[2], name, signature, args)

    def updates(self):
        """The launcher-entry updates sent so far: (entry, count, count visible)."""
        self._log.seek(0)
        return [(entry, int(count), visible == "true") for entry, count, visible in UPDATE.findall(self._log.read())]

    def wait_updates(self, expected):
        return harness.wait_until(lambda: self.updates() == expected or None,
                                  message=f"the launcher updates {expected}, have {self.updates()}")

    def close(self):
        for process in self._processes:
            process.terminate()
            process.wait(timeout=harness.DEFAULT_TIMEOUT)
        self._log.close()
        super().close()


class DesktopCase(harness.E2ETestCase):
    site_root = harness.FIXTURES / "desktop"

    def setUp(self):
        super().setUp()
        self.bus = DesktopBus()
        self.addCleanup(self.bus.close)

    def start_on_bus(self, env=None):
        return self.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address, **(env or {})})

    def allow_a_notification(self, mode="notify"):
        """The page shows a notification (at load, or as `mode` says), allowed in an earlier run."""
        self.bus.mock(NOTIFICATIONS, "notification_daemon")
        permissions = self.home.config / "harbovane" / "permissions.json"
        permissions.parent.mkdir(parents=True)
        permissions.write_text('{"http://localhost:18081": {"notifications": "allow"}}')
        self.site.route("/mode", lambda handler: (200, {"Content-Type": "text/plain"}, mode.encode()))

    def portal_with_color_scheme(self, value):
        self.bus.mock(PORTAL)
        self.bus.call(PORTAL, "org.freedesktop.DBus.Mock.AddMethod", PORTAL[2], "Read", "ss", "v",
                      f"ret = dbus.UInt32({value}, variant_level=2)")


class LauncherTest(DesktopCase):
    def step(self, window, key):
        self.x.key(window, key)
        return self.site.wait_report("key-" + key)

    def test_a_title_count_reaches_the_launcher_for_the_sites_own_pages(self):
        program = self.start_on_bus()
        window = program.wait_window()
        self.site.wait_report("loaded")
        self.step(window, "a")
        self.bus.wait_updates([(ENTRY_URI, 3, True)])
        # Another host's page gets no badge, and its title counts for nothing.
        self.step(window, "e")
        self.assertEqual(self.site.wait_report("other-loaded"), "undefined")
        self.bus.wait_updates([(ENTRY_URI, 3, True), (ENTRY_URI, 0, False)])
        self.assertEqual(program.stop(), 0)

    def test_a_count_holds_across_the_sites_pages_until_its_document_drops_it(self):
        program = self.start_on_bus()
        window = program.wait_window()
        self.site.wait_report("loaded")
        self.step(window, "a")
        self.bus.wait_updates([(ENTRY_URI, 3, True)])
        # A new page of the site without a count keeps it; one with a count changes it, and the
        # document that showed it drops it.
        self.step(window, "f")
        self.assertEqual(self.site.wait_report("settings-loaded"), "Settings")
        expected = [(ENTRY_URI, 3, True)]
        for key, update in (("g", (ENTRY_URI, 4, True)), ("h", (ENTRY_URI, 0, False))):
            self.x.key(window, key)
            self.site.wait_report("settings-key-" + key)
            expected.append(update)
            self.bus.wait_updates(expected)
        self.assertEqual(program.stop(), 0)

    def test_the_pages_badge_reaches_the_launcher_and_wins_over_the_title(self):
        program = self.start_on_bus()
        window = program.wait_window()
        self.assertEqual(self.site.wait_report("loaded")["badge"], "function function")
        self.assertEqual(self.step(window, "b"), {"value": "undefined"})
        self.bus.wait_updates([(ENTRY_URI, 5, True)])
        self.assertEqual(self.step(window, "d"), {"error": "TypeError"})
        self.step(window, "a")
        self.assertEqual(self.step(window, "c"), {"value": "undefined"})
        self.bus.wait_updates([(ENTRY_URI, 5, True), (ENTRY_URI, 0, False)])
        self.assertEqual(program.stop(), 0)


class AttentionTest(DesktopCase):
    def urgent(self, window):
        return "urgency" in self.display.run("xprop", "-id", window, "WM_HINTS")

    def test_a_notification_while_unfocused_asks_for_attention_until_focused(self):
        self.allow_a_notification("notify-on-blur")
        program = self.start_on_bus()
        window = program.wait_window()
        self.site.wait_report("mode")
        self.x.activate(window)
        self.display.run("xdotool", "windowminimize", "--sync", window)
        self.site.wait_report("shown")
        harness.wait_until(lambda: self.urgent(window), message="the urgency hint")
        self.x.activate(window)
        harness.wait_until(lambda: not self.urgent(window), message="the urgency hint cleared")
        self.assertEqual(program.stop(), 0)


class ShellNotificationsMixin:
    """GNOME Shell's list of the applications' notifications, as a stand-in."""

    def shell_notifications(self, refuse=False):
        self.bus.mock(SHELL_NOTIFICATIONS)
        add = ("raise dbus.exceptions.DBusException('The app could not be found', "
               "name='org.gtk.Notifications.InvalidApp')") if refuse else ""
        for method, signature, code in (("AddNotification", "ssa{sv}", add), ("RemoveNotification", "ss", "")):
            self.bus.call(SHELL_NOTIFICATIONS, "org.freedesktop.DBus.Mock.AddMethod", SHELL_NOTIFICATIONS[2],
                          method, signature, "", code)

    def calls_of(self, service, method):
        return [call for call in re.findall(r"'(\w+)', (\[.*?\])\)", self.bus.call(service, "org.freedesktop.DBus.Mock.GetCalls"),
                                            re.S) if call[0] == method]

    def shell_click(self, platform_data="{}"):
        """Clicks the notification the shell got, as the shell does: its default action, with its target."""
        added = harness.wait_until(lambda: self.calls_of(SHELL_NOTIFICATIONS, "AddNotification"),
                                   message="an AddNotification call")
        self.assertEqual(len(added), 1, added)
        fields = added[0][1]
        self.assertTrue(fields.startswith(f"[<'{APPLICATION_ID}'>, <'"), fields)
        self.assertIn("'title': <'New mail'>, 'body': <'From the desktop test'>", fields)
        action, target = re.search(r"'default-action': <'app\.([\w-]+)'>, 'default-action-target': <(uint64 \d+)>",
                                   fields).groups()
        self.bus.call(APPLICATION, "org.freedesktop.Application.ActivateAction", action, f"[<{target}>]",
                      platform_data)
        return action, target


class ShellNotificationTest(ShellNotificationsMixin, DesktopCase):
    def test_under_gnome_shell_a_notification_is_the_apps_and_its_click_presents_the_window(self):
        self.allow_a_notification()
        self.shell_notifications()
        program = self.start_on_bus()
        window = program.wait_window()
        self.site.wait_report("shown")
        self.display.run("xdotool", "windowminimize", "--sync", window)
        harness.wait_until(lambda: self.x.minimized(window), message="the window minimised")
        action, target = self.shell_click()
        self.assertEqual(self.site.wait_report("clicked"), True)
        harness.wait_until(lambda: not self.x.minimized(window), message="the window presented")
        harness.wait_until(lambda: self.x.active_window() == window, message="the window focused")
        # The shell takes a clicked notification off; the page hears it closed.
        self.assertEqual(self.site.wait_report("closed"), True)
        # One the shell kept from before (it keeps them across its restarts) brings the window forward.
        self.display.run("xdotool", "windowminimize", "--sync", window)
        self.bus.call(APPLICATION, "org.freedesktop.Application.ActivateAction", action, f"[<{target}>]", "{}")
        harness.wait_until(lambda: not self.x.minimized(window), message="the window presented again")
        self.assertEqual(self.calls_of(NOTIFICATIONS, "Notify"), [])
        # The shell's own notice ("… is ready") would follow the urgency hint.
        self.assertNotIn("urgency", self.display.run("xprop", "-id", window, "WM_HINTS"))
        self.assertEqual(program.stop(), 0)

    def test_under_gnome_shell_a_flood_keeps_the_newest_eight_and_closes_the_others(self):
        self.allow_a_notification("notify-ten")
        self.shell_notifications()
        program = self.start_on_bus()
        program.wait_window()
        self.site.wait_report("sent")
        for index in (0, 1):
            self.site.wait_report(f"closed-{index}")

        def on_the_shell():
            ids = lambda method: [re.match(r"\[<'[^']*'>, <'(\d+)'>", call[1]).group(1)
                                  for call in self.calls_of(SHELL_NOTIFICATIONS, method)]
            added, removed = ids("AddNotification"), ids("RemoveNotification")
            return [key for key in added if key not in removed]

        self.assertEqual(harness.wait_until(lambda: len(on_the_shell()) == 8 and on_the_shell(),
                                            message="the newest eight on the shell"),
                         [str(key) for key in range(3, 11)])
        self.assertFalse([key for key in self.site.reports if key in {f"closed-{i}" for i in range(2, 10)}])
        self.assertEqual(program.stop(), 0)

    def test_a_shell_that_does_not_know_the_app_leaves_it_to_the_notification_server(self):
        self.allow_a_notification()
        self.shell_notifications(refuse=True)
        program = self.start_on_bus()
        program.wait_window()
        self.site.wait_report("shown")
        notify = harness.wait_until(lambda: self.calls_of(NOTIFICATIONS, "Notify"), message="a Notify call")
        self.assertIn("<'New mail'>, <'From the desktop test'>", notify[0][1])
        self.assertEqual(len(self.calls_of(SHELL_NOTIFICATIONS, "AddNotification")), 1)
        self.assertEqual(program.stop(), 0)


class TrayTest(DesktopCase):
    def watcher(self, host_registered):
        """A StatusNotifierWatcher that says whether a host (a panel showing the icons) is there; its process."""
        process = self.bus.mock(WATCHER)
        self.bus.call(WATCHER, "org.freedesktop.DBus.Mock.AddProperty", WATCHER[2],
                      "IsStatusNotifierHostRegistered", f"<{str(host_registered).lower()}>")
        self.bus.call(WATCHER, "org.freedesktop.DBus.Mock.AddMethod", WATCHER[2], "RegisterStatusNotifierItem",
                      "s", "", "")
        return process

    def registered_item(self):
        calls = self.bus.call(WATCHER, "org.freedesktop.DBus.Mock.GetCalls")
        found = re.findall(r"'RegisterStatusNotifierItem', \[<'([^']+)'>\]", calls)
        return found[0] if found else None

    def visible(self, program):
        return bool(self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid),
                                     check=False).split())

    def test_the_tray_icon_shows_hides_and_quits_and_closing_hides_to_it(self):
        self.watcher(host_registered=True)
        program = self.start_on_bus()
        window = program.wait_window()
        self.site.wait_report("loaded")
        item = harness.wait_until(self.registered_item, message="the icon registered with the watcher")
        on_item = (item, "/StatusNotifierItem", "org.kde.StatusNotifierItem")
        on_menu = (item, "/MenuBar", "com.canonical.dbusmenu")
        self.assertIn("'harbovane'", self.bus.call(on_item, "org.freedesktop.DBus.Properties.Get", on_item[2],
                                                   "Title"))
        pixmaps = self.bus.call(on_item, "org.freedesktop.DBus.Properties.Get", on_item[2], "IconPixmap")
        self.assertTrue(re.search(r"\(16, 16, \[(byte )?0x", pixmaps), "no 16 px icon among the pixmaps")
        menu = lambda: self.bus.call(on_menu, "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")
        self.assertRegex(menu(), r"\(1, \{'label': <'Hide'>\}.*\(2, \{'label': <'Quit'>\}")

        self.x.close(window)
        harness.wait_until(lambda: not self.visible(program), message="the window hidden to the tray")
        self.assertFalse(self.x.minimized(window))
        self.assertIn("'label': <'Show'>", menu())
        self.bus.call(on_menu, "com.canonical.dbusmenu.Event", "1", "clicked", "<0>", "0")
        harness.wait_until(lambda: self.visible(program), message="the window shown from the menu")
        self.bus.call(on_item, "org.kde.StatusNotifierItem.Activate", "0", "0")
        harness.wait_until(lambda: not self.visible(program), message="the window hidden by a click on the icon")
        second = self.start_on_bus()
        self.assertEqual(second.wait_exit(), 0)
        harness.wait_until(lambda: self.visible(program), message="the window shown by another launch")

        self.bus.call(on_menu, "com.canonical.dbusmenu.Event", "2", "clicked", "<0>", "0")
        self.assertEqual(program.wait_exit(), 0)

    def test_a_window_hidden_to_a_tray_that_goes_comes_back_minimised_and_closing_then_minimises(self):
        watcher = self.watcher(host_registered=True)
        program = self.start_on_bus()
        window = program.wait_window()
        self.site.wait_report("loaded")
        harness.wait_until(self.registered_item, message="the icon registered with the watcher")
        self.x.close(window)
        harness.wait_until(lambda: not self.visible(program), message="the window hidden to the tray")
        watcher.terminate()
        harness.wait_until(lambda: self.x.minimized(window), message="the window back in the task list")
        self.x.activate(window)
        harness.wait_until(lambda: self.visible(program), message="the window shown")
        self.x.close(window)
        harness.wait_until(lambda: self.x.minimized(window), message="the window minimised on close")
        self.assertEqual(program.stop(), 0)

    def test_without_a_host_closing_minimises(self):
        self.watcher(host_registered=False)
        program = self.start_on_bus()
        window = program.wait_window()
        self.site.wait_report("loaded")
        self.x.close(window)
        harness.wait_until(lambda: self.x.minimized(window), message="the window minimised")
        self.assertIsNone(self.registered_item())
        self.assertEqual(program.stop(), 0)


class ColorSchemeTest(DesktopCase):
    def test_the_page_follows_the_desktops_color_scheme_from_the_start_and_live(self):
        self.portal_with_color_scheme(1)
        program = self.start_on_bus()
        program.wait_window()
        # The portal's answer may come just after the first page's first paint.
        if not self.site.wait_report("loaded")["dark"]:
            self.assertEqual(self.site.wait_report("dark-change-1"), True)
        changes = len([key for key in self.site.reports if key.startswith("dark-change-")])
        self.bus.emit(PORTAL, "SettingChanged", "ssv",
                      "[<'org.freedesktop.appearance'>, <'color-scheme'>, <<uint32 2>>]")
        self.assertEqual(self.site.wait_report(f"dark-change-{changes + 1}"), False)
        self.assertEqual(program.stop(), 0)

    def test_without_a_portal_the_page_stays_light(self):
        program = self.start_on_bus()
        program.wait_window()
        self.assertEqual(self.site.wait_report("loaded")["dark"], False)
        self.assertEqual(program.stop(), 0)


class Sway:
    """sway 1.7 headless, which has the activation protocol. It refuses to run
    as root, so it runs as `nobody` in a runtime folder of its own."""

    UID = 65534

    def __init__(self):
        self._dir = Path(tempfile.mkdtemp(prefix="harbovane-sway-"))
        os.chown(self._dir, self.UID, self.UID)
        config = self._dir / "config"
        config.write_text("xwayland disable\n")
        config.chmod(0o644)
        self._dir.chmod(0o700)
        env = {"PATH": os.environ["PATH"], "HOME": str(self._dir), "XDG_RUNTIME_DIR": str(self._dir),
               "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        self.process = subprocess.Popen(["setpriv", f"--reuid={self.UID}", f"--regid={self.UID}", "--clear-groups",
                                         "sway", "-c", str(config)], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        socket = harness.wait_until(lambda: next(self._dir.glob("wayland-*[0-9]"), None),
                                    message="sway's Wayland socket")
        self.env = {"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": socket.name, "XDG_RUNTIME_DIR": str(self._dir),
                    "WAYLAND_DEBUG": "1"}

    def views(self):
        """The windows sway shows: app_id to (focused, urgent)."""
        socket = next(self._dir.glob("sway-ipc.*.sock"))
        tree = json.loads(subprocess.run(["swaymsg", "-s", str(socket), "-r", "-t", "get_tree"], capture_output=True,
                                         text=True, check=True, timeout=harness.DEFAULT_TIMEOUT).stdout)
        found, nodes = {}, [tree]
        while nodes:
            node = nodes.pop()
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
            if node.get("app_id"):
                found[node["app_id"]] = (node["focused"], node["urgent"])
        return found

    def other_window(self):
        """Another program's window, which takes the focus; its process."""
        script = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import GLib, Gtk; "
                  "GLib.set_prgname('other-window'); w = Gtk.Window(title='Other'); w.show(); Gtk.main()")
        env = {"PATH": os.environ["PATH"], **self.env}
        env.pop("WAYLAND_DEBUG")
        return subprocess.Popen([DEBIAN_PYTHON, "-c", script], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=harness.DEFAULT_TIMEOUT)
        shutil.rmtree(self._dir, ignore_errors=True)


@unittest.skipUnless(shutil.which("sway"), "sway is not installed (scripts/setup installs it)")
class WaylandTest(ShellNotificationsMixin, DesktopCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sway = Sway()

    @classmethod
    def tearDownClass(cls):
        cls.sway.close()
        super().tearDownClass()

    def start_under_sway(self, env=None):
        program = self.start_on_bus({**self.sway.env, **(env or {})})
        return program

    @staticmethod
    def minted(program):
        """How many tokens the program asked the compositor for itself."""
        return len(re.findall(r"xdg_activation_v1@\d+\.get_activation_token", program.stderr()))

    def wait_log(self, program, pattern):
        return harness.wait_until(lambda: re.search(pattern, program.stderr()),
                                  message=f"{pattern!r} in the protocol log")

    def test_the_window_is_its_desktop_entrys_and_the_folders_keep_their_names(self):
        program = self.start_under_sway()
        self.site.wait_report("loaded")
        app_ids = re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', program.stderr())
        self.assertEqual(app_ids, [APPLICATION_ID])
        self.assertEqual(program.stop(), 0)
        for folder in (self.home.data, self.home.cache):
            self.assertEqual([entry.name for entry in folder.iterdir() if entry.name.startswith("com.")],
                             [BUNDLE_IDENTIFIER], folder)
        self.assertTrue((self.home.config / BUNDLE_IDENTIFIER / ".window-state").is_file())
        self.assertFalse((self.home.config / APPLICATION_ID).exists())

    def test_the_compositors_tiling_is_saved_as_neither_maximized_nor_a_place(self):
        # Sway tiles the window, and GTK reports that as maximized.
        program = self.start_under_sway()
        self.site.wait_report("loaded")
        self.assertEqual(program.stop(), 0)
        state = decode((self.home.config / BUNDLE_IDENTIFIER / ".window-state").read_bytes())
        width, height, x, y, maximized, visible, _, _ = state["lumo"]
        self.assertEqual((width, height, x, y, maximized, visible), (*CONFIGURED_SIZE, 0, 0, 0, 1))

    def test_the_first_window_comes_forward_with_the_launch_token(self):
        program = self.start_under_sway({"XDG_ACTIVATION_TOKEN": "launch-token"})
        self.site.wait_report("loaded")
        self.wait_log(program, r'xdg_activation_v1@\d+\.activate\("launch-token", ')
        self.assertEqual(self.minted(program), 0)
        self.assertEqual(program.stop(), 0)

    def test_a_second_launch_hands_its_token_to_the_running_window(self):
        first = self.start_under_sway()
        self.site.wait_report("loaded")
        minted = self.minted(first)
        second = self.start_under_sway({"XDG_ACTIVATION_TOKEN": "second-launch-token"})
        self.assertEqual(second.wait_exit(), 0)
        self.wait_log(first, r'xdg_activation_v1@\d+\.activate\("second-launch-token", ')
        self.assertEqual(self.minted(first), minted)
        self.assertEqual(first.stop(), 0)

    def test_a_click_in_gnome_shell_uses_the_token_it_hands_over(self):
        self.allow_a_notification()
        self.shell_notifications()
        program = self.start_under_sway()
        self.site.wait_report("shown")
        self.shell_click("{'activation-token': <'shell-token'>, 'desktop-startup-id': <'shell-token'>}")
        self.assertEqual(self.site.wait_report("clicked"), True)
        self.wait_log(program, r'xdg_activation_v1@\d+\.activate\("shell-token", ')
        self.assertEqual(program.stop(), 0)

    def test_a_notification_while_unfocused_marks_the_window_urgent_and_leaves_the_focus(self):
        self.allow_a_notification("notify-when-asked")
        asked = []
        self.site.route("/ask", lambda handler: (200, {"Content-Type": "text/plain"}, b"now" if asked else b"later"))
        program = self.start_under_sway()
        self.site.wait_report("mode")
        harness.wait_until(lambda: self.sway.views().get(APPLICATION_ID) == (True, False),
                           message="the window focused")
        other = self.sway.other_window()
        self.addCleanup(other.wait, timeout=harness.DEFAULT_TIMEOUT)
        self.addCleanup(other.terminate)
        harness.wait_until(lambda: self.sway.views().get("other-window") == (True, False),
                           message="the other window focused")
        asked.append(True)
        self.site.wait_report("shown")
        harness.wait_until(lambda: self.sway.views().get(APPLICATION_ID) == (False, True),
                           message="the window urgent, not focused")
        self.assertEqual(self.sway.views()["other-window"], (True, False))
        self.assertEqual(program.stop(), 0)

    def test_a_notification_click_uses_the_servers_token(self):
        self.allow_a_notification()
        program = self.start_under_sway()
        self.site.wait_report("shown")
        self.bus.emit(NOTIFICATIONS, "ActivationToken", "us", "[<uint32 1>, <'click-token'>]")
        self.bus.emit(NOTIFICATIONS, "ActionInvoked", "us", "[<uint32 1>, <'default'>]")
        self.wait_log(program, r'xdg_activation_v1@\d+\.activate\("click-token", ')
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
