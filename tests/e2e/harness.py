"""Window tests of harbovane: a real program in a real WebKitGTK under Xvfb.

A test module subclasses `E2ETestCase` and ends with `harness.main()`:

    import harness

    class TitleTest(harness.E2ETestCase):
        site_root = harness.FIXTURES / "basic"     # served on the site ports

        def test_title(self):
            program = self.start_program()        # $HARBOVANE_PROGRAM, fresh home
            window = program.wait_window()
            harness.wait_until(lambda: self.x.name(window) == "A page title")
            self.assertEqual(self.site.wait_report("loaded"), True)
            self.assertEqual(program.stop(), 0)   # SIGTERM, returns the exit status

    if __name__ == "__main__":
        harness.main()

CTest runs each test case as a test of its own (`python3 test_x.py
Class.test_name`, registered by tests/e2e/CMakeLists.txt from the cases
list_cases.py finds), so that the tier is balanced case by case. A run of a
script keeps everything it makes in a temporary folder of its own, TMPDIR
for the program and WebKit too, removed when it ends.

What each test class gets (classes run one at a time in a network namespace,
under an exclusive lock on that namespace's fixed site ports; the test
command gives each window test a namespace of its own where it can, see
tests/support/own-network):
- its own X display (Xvfb 1920x1080x24, no TCP) with openbox as window manager;
- `self.site`: a `Site` serving `site_root` on localhost:18081 (127.0.0.1 and ::1)
  and on 127.0.0.1:18082 (a second host); pages report results with
  `<script src="/harness/report.js">` and `report(key, value)` (a JSON POST to
  /report), and the test waits for them with `self.site.wait_report(key)`;
- `self.home`: a fresh home directory per test (HOME, XDG_CONFIG_HOME,
  XDG_DATA_HOME, XDG_CACHE_HOME and a Downloads directory declared in
  user-dirs.dirs), kept across program restarts within the test;
- `self.start_program(name=None)`: starts the program built for the test
  (`harbovane_add_e2e_test(... PROGRAM <target> [PROGRAMS <target>...])` passes
  the paths as HARBOVANE_PROGRAM and HARBOVANE_PROGRAM_<TARGET>).

Input goes through xdotool as real X events; queries use xdotool, xprop and
wmctrl. The program's own native widgets (a panel's Cancel button, the error
view's Reload button) are found by role and name through the accessibility
bus (`Widgets`), not at pixel offsets, and a test waits for what it can
observe, never for a fixed time. Only loopback addresses are used. Nothing
here measures time.
"""

import contextlib
import errno
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
from pathlib import Path

HERE = Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"
ROOT = HERE.parent.parent
SITE_PORT = 18081
SECOND_PORT = 18082
SITE_URL = f"http://localhost:{SITE_PORT}/"
SECOND_URL = f"http://127.0.0.1:{SECOND_PORT}/"
DEFAULT_TIMEOUT = 30
# The ports are those of this process's network namespace, and so is the
# lock on them: an abstract socket's name, which belongs to the namespace,
# leaves no file behind and goes with its holder, however that ends.
LOCK_NAME = "\0harbovane-e2e-site-ports"

REPORT_JS = b"""
window.report = function (key, value) {
  return fetch('http://localhost:18081/report', {
    // keepalive: a report sent right before the page navigates away still arrives.
    method: 'POST', mode: 'no-cors', keepalive: true, headers: {'Content-Type': 'text/plain'},
    body: JSON.stringify({key: key, value: value === undefined ? null : value}),
  });
};
"""


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.1, message="condition"):
    """Polls `predicate` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {message}")
        time.sleep(interval)


def lock_ports():
    """Waits for, and returns, the lock on the fixed site ports of this network
    namespace (window tests and benchmarks in it wait their turn); close it to release."""
    lock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM | socket.SOCK_CLOEXEC)
    while True:
        try:
            lock.bind(LOCK_NAME)
            return lock
        except OSError as error:
            if error.errno != errno.EADDRINUSE:
                lock.close()
                raise
        time.sleep(0.1)


@contextlib.contextmanager
def session(site_root):
    """(display, site) under the ports' lock: a Display and a Site serving
    `site_root`, closed in reverse order when the block ends."""
    with contextlib.ExitStack() as stack:
        stack.callback(lock_ports().close)
        display = Display()
        stack.callback(display.close)
        site = Site(site_root)
        stack.callback(site.close)
        yield display, site


def compared_programs(build):
    """What the benchmarks compare, as {name: command}: the window tests'
    program of build folder `build` (start address SITE_URL) and the smallest
    WebKitGTK program showing the same page."""
    return {
        "harbovane": [str(build / "tests" / "e2e" / "harbovane_e2e")],
        "WebKitGTK baseline": [str(build / "bench" / "webview_baseline"), SITE_URL],
    }


def program_env(display, home, extra=None):
    """The environment the program runs in: the display, the home, no session
    bus, no accessibility bus, WebKit without compositing; then `extra`, where
    None removes a variable."""
    env = dict(display.env)
    env.update(home.env())
    env.update({"DBUS_SESSION_BUS_ADDRESS": "disabled:", "NO_AT_BRIDGE": "1",
                "WEBKIT_DISABLE_COMPOSITING_MODE": "1"})
    for name, value in (extra or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


# --- The display -----------------------------------------------------------


class Display:
    """Xvfb on a free display number with openbox managing its windows."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        log = self._xvfb_log = tempfile.TemporaryFile("w+")
        # -noreset: a server resets when its last client leaves, and a client
        # connecting then is refused; wmctrl, asking below whether openbox is
        # up, may be that last client while openbox connects.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=log)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.xvfb.wait()
            log.seek(0)
            raise RuntimeError(f"Xvfb did not start: {log.read().strip()}")
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        # openbox's own configuration without the iconify animation, during
        # which a window's reported position wanders; its log and state go to
        # a folder of its own too, not to a HOME that other tests' share.
        self._wm_dir = tempfile.TemporaryDirectory(prefix="harbovane-openbox-")
        wm_dir = Path(self._wm_dir.name)
        rc = wm_dir / "rc.xml"
        rc.write_text(Path("/etc/xdg/openbox/rc.xml").read_text().replace(
            "<animateIconify>yes</animateIconify>", "<animateIconify>no</animateIconify>"))
        with open(wm_dir / "stderr", "w") as stderr:
            self.wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", str(rc)],
                                       env={**self.env, "XDG_CACHE_HOME": str(wm_dir), "XDG_CONFIG_HOME": str(wm_dir)},
                                       stdout=subprocess.DEVNULL, stderr=stderr)
        _opened(self)

        def managing():
            if self.wm.poll() is not None:
                log = wm_dir / "openbox" / "openbox.log"
                raise RuntimeError(f"openbox on {self.name} ended with status {self.wm.returncode}: "
                                   f"{(wm_dir / 'stderr').read_text()}{log.read_text() if log.exists() else ''}")
            return subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True).returncode == 0
        wait_until(managing, message="openbox")

    def run(self, *command, check=True):
        """Runs an X client on this display and returns its standard output."""
        done = subprocess.run(list(command), env=self.env, capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        if check and done.returncode != 0:
            raise AssertionError(f"{' '.join(command)} failed: {done.stderr.strip()}")
        return done.stdout

    def close(self):
        _closed(self)
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._wm_dir.cleanup()
        self._xvfb_log.close()


# --- The site ----------------------------------------------------------------


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that goes away mid-request (the program ending) is no test failure


class Site:
    """Static files of `root` on the site ports, plus /report and custom routes."""

    def __init__(self, root):
        self.root = Path(root) if root else None
        self.reports = {}
        self.requests = []  # (method, path, headers), in arrival order
        self.routes = {}  # path -> function(handler) returning (status, headers dict, body bytes)
        self._condition = threading.Condition()
        self._servers = []
        handler = self._handler_class()
        for family, host, port in ((socket.AF_INET, "127.0.0.1", SITE_PORT), (socket.AF_INET6, "::1", SITE_PORT),
                                   (socket.AF_INET, "127.0.0.1", SECOND_PORT)):
            server_class = type("Server", (QuietServer,), {"address_family": family})
            try:
                server = server_class((host, port), handler)
            except OSError:
                if family == socket.AF_INET6:
                    continue  # no IPv6 loopback here; localhost still reaches 127.0.0.1
                raise
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self._servers.append(server)

    def route(self, path, function):
        """Serves `path` (without query) by `function(handler) -> (status, headers, body)`. A body
        that is a function is called with the response stream after the headers, to write the
        body piece by piece; its headers then give the Content-Length themselves. Answers are
        "Cache-Control: no-store" unless the headers give a Cache-Control of their own."""
        self.routes[path] = function

    def wait_report(self, key, timeout=DEFAULT_TIMEOUT):
        """The value a page reported under `key` (the first report of it)."""
        with self._condition:
            if not self._condition.wait_for(lambda: key in self.reports, timeout):
                raise AssertionError(f"timed out after {timeout} s waiting for the report {key!r}; "
                                     f"have {sorted(self.reports)}")
            return self.reports[key]

    def wait_request(self, path, timeout=DEFAULT_TIMEOUT):
        """The headers of the first request for `path` (without query)."""
        def find():
            for method, requested, headers in self.requests:
                if urllib.parse.urlsplit(requested).path == path:
                    return headers
            return None
        with self._condition:
            if not self._condition.wait_for(lambda: find() is not None, timeout):
                raise AssertionError(f"timed out after {timeout} s waiting for a request of {path}")
            return find()

    def clear(self):
        with self._condition:
            self.reports.clear()
            self.requests.clear()

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()

    def _record(self, method, path, headers):
        with self._condition:
            self.requests.append((method, path, headers))
            self._condition.notify_all()

    def _report(self, key, value):
        with self._condition:
            self.reports.setdefault(key, value)
            self._condition.notify_all()

    def _handler_class(self):
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(site.root or HERE), **kwargs)

            def log_message(self, *args):
                pass

            # Set by a route that gives a Cache-Control header of its own (a page WebKit may keep in its
            # cache); every other answer is never stored.
            cacheable = False

            def end_headers(self):
                if not self.cacheable:
                    self.send_header("Cache-Control", "no-store")
                self.cacheable = False
                super().end_headers()

            def _custom(self):
                site._record(self.command, self.path, dict(self.headers))
                path = urllib.parse.urlsplit(self.path).path
                if path == "/harness/report.js":
                    self._send(200, {"Content-Type": "text/javascript"}, REPORT_JS)
                    return True
                if path in site.routes:
                    self._send(*site.routes[path](self))
                    return True
                return False

            def _send(self, status, headers, body):
                self.cacheable = "Cache-Control" in headers
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                if callable(body):
                    self.end_headers()
                    try:
                        body(self.wfile)
                    except (BrokenPipeError, ConnectionResetError):
                        pass  # the client gave up, as it may
                    self.close_connection = True
                    return
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            def do_GET(self):
                if not self._custom():
                    super().do_GET()

            def do_HEAD(self):
                if not self._custom():
                    super().do_HEAD()

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if urllib.parse.urlsplit(self.path).path == "/report":
                    site._record(self.command, self.path, dict(self.headers))
                    message = json.loads(body or b"{}")
                    site._report(message["key"], message.get("value"))
                    self._send(204, {"Access-Control-Allow-Origin": "*"}, b"")
                elif not self._custom():
                    self._send(404, {}, b"")

            def do_OPTIONS(self):
                self._send(204, {"Access-Control-Allow-Origin": "*", "Access-Control-Allow-Methods": "POST",
                                 "Access-Control-Allow-Headers": "Content-Type"}, b"")

        return Handler


class StaticSite:
    """The files of `root` on `port` of 127.0.0.1 and ::1, for a program built for another start address."""

    def __init__(self, root, port):
        root = str(root)

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=root, **kwargs)

            def log_message(self, *args):
                pass

        self._servers = []
        for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
            server_class = type("Server", (QuietServer,), {"address_family": family})
            try:
                server = server_class((host, port), Handler)
            except OSError:
                if family == socket.AF_INET6:
                    continue  # no IPv6 loopback here
                raise
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self._servers.append(server)

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()


# --- The home directory -------------------------------------------------------

# The handler that stands in for the user's browser: it appends each address
# it is asked to open to a file in the test's home.
FAKE_BROWSER = """[Desktop Entry]
Type=Application
Name=Fake browser
Exec=/bin/sh -c 'printf "%%s\\\\n" "$1" >> "$HOME/opened-outside"' sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
"""


class Home:
    """A fresh home with XDG directories and a declared Downloads directory."""

    def __init__(self):
        self.path = Path(tempfile.mkdtemp(prefix="harbovane-home-"))
        self.config = self.path / ".config"
        self.data = self.path / ".local" / "share"
        self.cache = self.path / ".cache"
        self.downloads = self.path / "Downloads"
        for directory in (self.config, self.data, self.cache, self.downloads):
            directory.mkdir(parents=True)
        (self.config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')

    def use_fake_browser(self):
        """Makes a fake browser the handler of http and https addresses; returns the file to which it
        appends each address it is given, one a line."""
        applications = self.data / "applications"
        applications.mkdir(parents=True)
        (applications / "fake-browser.desktop").write_text(FAKE_BROWSER)
        (self.config / "mimeapps.list").write_text(
            "[Default Applications]\n"
            "x-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n")
        return self.path / "opened-outside"

    def env(self):
        return {"HOME": str(self.path), "XDG_CONFIG_HOME": str(self.config), "XDG_DATA_HOME": str(self.data),
                "XDG_CACHE_HOME": str(self.cache)}

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


# --- The program -----------------------------------------------------------------


def program_path(name=None):
    """The program of this test: HARBOVANE_PROGRAM, or HARBOVANE_PROGRAM_<NAME> for a variant."""
    variable = "HARBOVANE_PROGRAM" + ("_" + name.upper().replace("-", "_") if name else "")
    path = os.environ.get(variable)
    if not path:
        raise unittest.SkipTest(f"{variable} is not set (run the test through ctest)")
    return path


def group_processes(group):
    """The /proc entries of the live processes of process group `group` (a
    program and the WebKit processes it started); ended ones left out."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        if fields[0] != "Z" and int(fields[2]) == group:
            yield entry


class Program:
    """One run of the program; its standard streams go to files in its home."""

    def __init__(self, display, path, env, log_dir, args=()):
        self.display = display
        self._stdout = open(log_dir / f"stdout-{time.monotonic_ns()}", "w+")
        self._stderr = open(log_dir / f"stderr-{time.monotonic_ns()}", "w+")
        self.process = subprocess.Popen([path, *args], env=env, stdin=subprocess.DEVNULL, stdout=self._stdout,
                                        stderr=self._stderr, start_new_session=True)
        self.pid = self.process.pid
        self.window = None
        _opened(self)

    def wait_window(self, timeout=DEFAULT_TIMEOUT):
        """The X id of the program's visible window, waiting for it to be mapped."""
        def find():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended with status {self.process.returncode} before showing a "
                                     f"window: {self.stderr()}")
            output = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(self.pid), check=False)
            ids = output.split()
            return ids[0] if ids else None
        self.window = wait_until(find, timeout, message="the program's window")
        return self.window

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit status, waiting for the program to end by itself."""
        return self.process.wait(timeout=timeout)

    def running(self):
        return self.process.poll() is None

    def stop(self, timeout=DEFAULT_TIMEOUT):
        """Sends SIGTERM and returns the exit status."""
        if self.running():
            self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=timeout)

    def kill(self):
        """Ends the program and every process of its session: WebKit's helper
        processes outlive a program a signal ended, and would write into its
        home after the test removed it."""
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.pid, signal.SIGKILL)
        self.process.wait()
        wait_until(lambda: not any(group_processes(self.pid)), interval=0.02,
                   message="the program's helper processes to end")

    def stdout(self):
        self._stdout.seek(0)
        return self._stdout.read()

    def stderr(self):
        self._stderr.seek(0)
        return self._stderr.read()

    def close(self):
        _closed(self)
        self.kill()
        self._stdout.close()
        self._stderr.close()


# --- X queries and input --------------------------------------------------------------


class X:
    """xdotool, xprop and wmctrl on one display."""

    def __init__(self, display):
        self.display = display

    def activate(self, window):
        self.display.run("xdotool", "windowactivate", "--sync", window)

    def key(self, window, *keys):
        """Real key presses (XTEST) into the activated window, e.g. key(w, "ctrl+r")."""
        self.activate(window)
        self.display.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, window, text):
        self.activate(window)
        self.display.run("xdotool", "type", "--delay", "20", text)

    def move(self, window, x, y):
        """Moves the pointer to (x, y) relative to the window's content."""
        self.display.run("xdotool", "mousemove", "--window", window, str(x), str(y))

    def click(self, window, x, y, button=1):
        self.activate(window)
        self.move(window, x, y)
        self.display.run("xdotool", "click", str(button))

    def click_center(self, rectangle):
        """A click in the middle of (x, y, width, height) in root coordinates, e.g. a Widgets.find result."""
        x, y, width, height = rectangle
        self.display.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")

    def geometry(self, window):
        """(x, y, width, height) of the window's content in root coordinates."""
        values = dict(line.split("=", 1) for line in
                      self.display.run("xdotool", "getwindowgeometry", "--shell", window).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def name(self, window):
        return self.display.run("xdotool", "getwindowname", window).rstrip("\n")

    def pixel(self, window, x, y):
        """The colour of one pixel of the window's content, e.g. "srgb(244,239,230)"."""
        return self.display.run("import", "-window", window, "-crop", f"1x1+{x}+{y}", "-format",
                                "%[pixel:p{0,0}]", "info:").strip()

    def icon_size(self, window):
        """(width, height) of the window's first icon, or None without one."""
        # Eight bytes: just the first icon's width and height, which xprop shows as "Icon (W x H)".
        output = self.display.run("xprop", "-notype", "-len", "8", "-id", window, "_NET_WM_ICON")
        found = re.search(r"Icon \((\d+) x (\d+)\)", output)
        return (int(found.group(1)), int(found.group(2))) if found else None

    def net_wm_state(self, window):
        """The window's _NET_WM_STATE atoms, e.g. {"_NET_WM_STATE_HIDDEN"}."""
        output = self.display.run("xprop", "-id", window, "_NET_WM_STATE")
        _, _, atoms = output.partition("=")
        return {atom.strip() for atom in atoms.split(",") if atom.strip()}

    def active_window(self):
        """The X id of the window the window manager calls active, or None."""
        output = self.display.run("xdotool", "getactivewindow", check=False).strip()
        return output or None

    def minimized(self, window):
        return "window state: Iconic" in self.display.run("xprop", "-id", window, "WM_STATE")

    def close(self, window):
        """Asks the window manager to close the window, like its close button."""
        self.display.run("wmctrl", "-i", "-c", window)


# --- The session bus ------------------------------------------------------------------


class SessionBus:
    """A private D-Bus session bus, listening in a folder of its own that goes with it. The services it
    starts have that folder as their runtime directory: the accessibility bus's launcher would otherwise
    put its socket in ~/.cache/at-spi, where every other test's launcher puts, and removes, its own."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="harbovane-bus-")
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
             f"--address=unix:dir={self._dir.name}"],
            # What the bus starts (the accessibility bus's launcher) keeps its
            # sockets there too, not in a folder that other tests' buses share.
            env={**os.environ, "XDG_RUNTIME_DIR": self._dir.name},
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        _opened(self)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.close()
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        _closed(self)
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self._dir.cleanup()


class Widgets:
    """The program's native widgets (buttons of its panels and views) found
    through the accessibility bus of a private session bus, by their role and
    name rather than by pixels, which depend on the theme. Start the program
    with `env()` added to its environment."""

    def __init__(self):
        self.bus = SessionBus()

    def env(self):
        """The session bus, and the accessibility bridge that the window tests otherwise leave out."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus.address, "NO_AT_BRIDGE": None}

    def find(self, program, role, name, sensitive=False, press=False):
        """(x, y, width, height) on the screen of the first showing widget of `program` with this accessible
        role (e.g. "push button") and name, and taking input if `sensitive`, or None (tests/e2e/widget.py,
        run by Debian's Python for its Atspi bindings). With `press`, the widget's first action (a button's
        click) is done through the bus."""
        done = subprocess.run(["/usr/bin/python3", str(HERE / "widget.py"), str(program.pid), role, name,
                               *(["sensitive"] if sensitive else []), *(["press"] if press else [])],
                              env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": self.bus.address},
                              capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        values = done.stdout.split()
        return tuple(int(value) for value in values) if len(values) == 4 else None

    def wait(self, program, role, name, sensitive=False, timeout=DEFAULT_TIMEOUT):
        """find(), waiting for the widget to show."""
        return wait_until(lambda: self.find(program, role, name, sensitive), timeout, interval=0.2,
                          message=f"the {role} {name!r}")

    def close(self):
        self.bus.close()


# --- The test case ------------------------------------------------------------------


class E2ETestCase(unittest.TestCase):
    """A display and a site per class, a fresh home per test."""

    site_root = None  # a directory under FIXTURES; None serves nothing but /report

    @classmethod
    def setUpClass(cls):
        cls._session = session(cls.site_root)
        cls.display, cls.site = cls._session.__enter__()
        cls.x = X(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls._session.__exit__(None, None, None)

    def setUp(self):
        self.site.clear()
        self.site.routes.clear()
        self.home = Home()
        self._programs = []
        self.addCleanup(self._clean_up)

    def _clean_up(self):
        for program in self._programs:
            program.close()
        self.home.remove()

    def program_env(self, extra=None):
        return program_env(self.display, self.home, extra)

    def start_program(self, name=None, env=None):
        """Starts the test's program (or the variant `name`) in the test's home."""
        program = Program(self.display, program_path(name), self.program_env(env), self.home.path)
        self._programs.append(program)
        return program

    def run_program(self, name=None, env=None, timeout=DEFAULT_TIMEOUT):
        """Runs the program to its end: (exit status, stdout, stderr)."""
        program = self.start_program(name, env)
        status = program.wait_exit(timeout)
        return status, program.stdout(), program.stderr()


# --- Running a script ---------------------------------------------------------------

# What must be closed before the script ends, also when a signal cuts a test
# short and its clean-ups never run; in the order it was opened.
_open = []


def _opened(resource):
    _open.append(resource)
    return resource


def _closed(resource):
    with contextlib.suppress(ValueError):
        _open.remove(resource)


def _interrupted(number, frame):
    # Unlike SystemExit, which unittest counts as a test's error and goes on.
    raise KeyboardInterrupt(f"signal {number}")


def _remove_scratch(path):
    # A late writer (a service a bus started) re-creates what it writes into;
    # remove until nothing comes back.
    for _ in range(20):
        shutil.rmtree(path, ignore_errors=True)
        time.sleep(0.1)
        if not os.path.exists(path):
            return


def main():
    """Runs the script's tests (those named on the command line, e.g. "Class" or
    "Class.test_name", or all) with a temporary folder of their own: what the
    tests, the program, WebKit, the display and the buses put in TMPDIR goes
    with it when the tests end, also when SIGTERM, SIGINT or SIGHUP ends them."""
    scratch = tempfile.mkdtemp(prefix="harbovane-e2e-")
    # Others may pass through, not look: sway runs as another user in a folder of its own here.
    os.chmod(scratch, 0o711)
    os.environ["TMPDIR"] = tempfile.tempdir = scratch
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _interrupted)
    try:
        passed = unittest.main(verbosity=2, exit=False).result.wasSuccessful()
    finally:
        for resource in reversed(list(_open)):
            with contextlib.suppress(Exception):
                resource.close()
        _remove_scratch(scratch)
    sys.exit(0 if passed else 1)
