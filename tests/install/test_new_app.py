"""harbovane-new-app: the app of a site made from the program file, with the
compilers, the linker and the build tools hidden, against a loopback site
with a web app manifest; installed for a throw-away user, listed, run,
removed; packaged for Debian; and every bad input refused with a clear
message and nothing left, also when a signal arrives at any moment.

Run through ctest (HARBOVANE_BUILD_DIR names the build folder, whose
harbovane-new-app copies the built program beside it)."""

import configparser
import http.server
import json
import os
import random
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import zlib
from pathlib import Path

import harness_path  # noqa: F401  (puts tests/e2e on the path)
import harness

ROOT = Path(__file__).resolve().parent.parent.parent
ICON = ROOT / "png" / "icon_512.png"
# What making an app must not need: with these bound to /dev/null, any use fails.
BUILD_TOOLS = ("cc", "c++", "gcc", "g++", "clang", "clang++", "ld", "ld.bfd", "ld.gold", "as", "cmake", "make",
               "ninja", "cpack", "strip", "dpkg-shlibdeps")


def build_dir():
    build = os.environ.get("HARBOVANE_BUILD_DIR")
    if not build:
        raise unittest.SkipTest("HARBOVANE_BUILD_DIR is not set (run the test through ctest)")
    return Path(build)


def hidden_build_tools():
    """A command prefix that runs what follows with the build tools hidden, in a mount namespace of its own."""
    hidden = []
    for name in BUILD_TOOLS:
        path = shutil.which(name)
        if path:
            hidden += [path, os.path.realpath(path)]
    binds = "; ".join(f"mount --bind /dev/null '{path}'" for path in sorted(set(hidden)))
    return ["unshare", "--mount", "sh", "-c", f"{binds}; exec \"$@\"", "sh"]


def new_app(tool, home, *args, timeout=60):
    done = subprocess.run([*hidden_build_tools(), str(tool), *map(str, args)], capture_output=True, text=True,
                          timeout=timeout, env=dict(os.environ, **home_env(home)))
    return done.returncode, done.stdout, done.stderr


def home_env(home):
    home = Path(home)
    return {"HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"), "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_CACHE_HOME": str(home / ".cache"), "TMPDIR": str(home / "tmp")}


def tree(folder):
    """Every path below `folder`, with the desktop's own cache of entries left out."""
    return sorted(str(path.relative_to(folder)) for path in Path(folder).rglob("*") if path.name != "mimeinfo.cache")


def png(size, width=None):
    """A PNG of `size` pixels (`width` wide if given) scaled from harbovane's icon."""
    script = ("import sys, gi; gi.require_version('GdkPixbuf', '2.0'); from gi.repository import GdkPixbuf; "
              "p = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1]).scale_simple(int(sys.argv[3]), int(sys.argv[2]), 2); "
              "sys.stdout.buffer.write(p.save_to_bufferv('png', [], [])[1])")
    return subprocess.run(["/usr/bin/python3", "-c", script, str(ICON), str(size), str(width or size)],
                          capture_output=True, check=True).stdout


def manifest(**changes):
    document = {
        "name": "Loopback Mail", "short_name": "Mail", "start_url": "/inbox?from=app", "scope": "/",
        "icons": [{"src": "/icon-192.png", "sizes": "192x192", "type": "image/png"},
                  {"src": "/icon-512.png", "sizes": "512x512", "type": "image/png"}],
        "shortcuts": [{"name": "Write a message", "url": "/compose"}],
        "protocol_handlers": [{"protocol": "mailto", "url": "/compose?to=%s"}],
    }
    document.update(changes)
    return json.dumps(document).encode()


PAGE = (b'<!doctype html><html><head><title>Loopback &amp; title</title>'
        b'<link rel="manifest" href="/app.webmanifest"></head><body>a site</body></html>')


class LoopbackSite:
    """A site on 127.0.0.1 at a port of its own: path -> (status, headers, body)."""

    def __init__(self):
        self.pages = {}
        self.requested = []  # paths, in order
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?")[0]
                site.requested.append(path)
                status, headers, body = site.pages.get(path, (404, {}, b"not here"))
                if callable(body):
                    body = body()
                self.send_response(status)
                for key, value in headers.items():
                    self.send_header(key, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    self.wfile.write(body)
                except OSError:
                    pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def serve(self, path, body, status=200, content_type="text/html", headers=None):
        self.pages[path] = (status, {"Content-Type": content_type, **(headers or {})}, body)

    def serve_app(self, **changes):
        self.serve("/", PAGE)
        self.serve("/app.webmanifest", manifest(**changes), content_type="application/manifest+json")
        self.serve("/icon-192.png", png(192), content_type="image/png")
        self.serve("/icon-512.png", png(512), content_type="image/png")

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class BadInputTest(unittest.TestCase):
    def setUp(self):
        self.tool = build_dir() / "harbovane-new-app"
        self.work = Path(tempfile.mkdtemp(prefix="harbovane-new-app-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.home = self.work / "home"
        (self.home / "tmp").mkdir(parents=True)
        self.site = LoopbackSite()
        self.addCleanup(self.site.close)

    def test_bad_inputs_fail_with_a_clear_message_and_leave_nothing(self):
        files = self.work / "files"
        files.mkdir()
        (files / "not-an-image.png").write_text("plain text")
        (files / "a-file").write_text("")
        huge = files / "huge.png"  # the header's size: 20000 by 20000
        data = bytearray(ICON.read_bytes())
        data[16:24] = (20000).to_bytes(4, "big") * 2
        data[29:33] = zlib.crc32(bytes(data[12:29])).to_bytes(4, "big")
        huge.write_bytes(bytes(data))
        damaged = files / "damaged.png"  # a byte of the pixels changed
        icon = bytearray(ICON.read_bytes())
        icon[icon.find(b"IDAT") + 100] ^= 0xFF
        damaged.write_bytes(bytes(icon))
        stylesheets = {"unclosed.css": ".banner { display: none;\n", "no-colon.css": ".banner {\n  display none;\n}\n",
                       "stray-comma.css": ".a,\n.b, {\n  color: red;\n}\n", "latin-1.css": "p::after { content: 'é' }"}
        for name, text in stylesheets.items():
            (files / name).write_bytes(text.encode("latin-1"))

        site = self.site
        site.serve_app()
        for path, target in (("/loop-a", "/loop-b"), ("/loop-b", "/loop-a")):
            site.serve(path, b"", status=302, headers={"Location": target})
        site.serve("/huge-page", b"<title>x</title>" + b" " * (5 * 2**20))
        for name, text in (("not-json", b'{"name": "x",}'), ("huge", b'{"name": "' + b"x" * (2 * 2**20) + b'"}'),
                           ("text-icon", manifest(icons=[{"src": "/text.png", "sizes": "512x512", "type": "image/png"}])),
                           ("huge-icon", manifest(icons=[{"src": "/huge.png", "sizes": "512x512", "type": "image/png"}])),
                           ("large-icon", manifest(icons=[{"src": "/large.png", "sizes": "512x512",
                                                           "type": "image/png"}])),
                           ("damaged-icon", manifest(icons=[{"src": "/damaged.png", "sizes": "512x512",
                                                             "type": "image/png"}])),
                           ("bad-name", manifest(name="Mail\u0007")), ("no-name", manifest(name=" ", short_name=""))):
            page = PAGE.replace(b"/app.webmanifest", f"/{name}.webmanifest".encode())
            site.serve(f"/{name}/", page.replace(b"<title>Loopback &amp; title</title>", b"") if name == "no-name" else page)
            site.serve(f"/{name}.webmanifest", text, content_type="application/manifest+json")
        site.serve("/text.png", b"plain text", content_type="image/png")
        site.serve("/huge.png", huge.read_bytes(), content_type="image/png")
        site.serve("/large.png", b"\x89PNG" + b"\0" * (9 * 2**20), content_type="image/png")
        site.serve("/damaged.png", damaged.read_bytes(), content_type="image/png")
        url = site.url
        good = ["--url", url]
        cases = (
            (["--url", "example.com"], '--url "example.com" has no scheme'),
            (["--url", "https://"], '--url "https://" has no host'),
            (["--url", "file:///etc/passwd"], 'has the scheme "file"'),
            (["--url", "http://example.com:99999/"], "has a bad port"),
            (good + ["--width", "-5"], "--width -5 is out of range"),
            (good + ["--height", "tall"], '--height "tall" is not a number of pixels'),
            (good + ["--width", "nan"], "--width nan is out of range"),
            (good + ["--width", "0.5"], "--width 0.5 is not a whole number of pixels"),
            (["--name", "Site"], "--url is required"),
            (good + ["--name", "\x07"], "--name"),
            (good + ["--name", "N" * 300], "--name is 300 characters long"),
            (good + ["--id", "../x"], '--id "../x" has an empty element'),
            (good + ["--id", "com/example.x"], "has the character '/'"),
            (good + ["--id", "example"], "needs at least two elements"),
            (good + ["--bogus"], 'unknown argument "--bogus"'),
            (good + ["--out", files], "--out goes with --deb"),
            (good + ["--deb", "--out", files / "a-file"], "a-file is not a folder"),
            (good + ["--deb", "--out", "/proc/harbovane-app"], "cannot"),
            (good + ["--icon", files / "missing.png"], "missing.png: cannot read it: No such file"),
            (good + ["--icon", files / "not-an-image.png"], "not-an-image.png is not an image"),
            (good + ["--icon", huge], "is 20000 by 20000 pixels; give at most 4096 by 4096"),
            (good + ["--icon", damaged], "damaged.png is a damaged image"),
            (good + ["--css", files / "missing.css"], "missing.css: cannot read it: No such file"),
            (good + ["--css", files / "unclosed.css"], "unclosed.css does not parse: line 1, column 9: the '{' "
                                                       "opened here is not closed"),
            (good + ["--css", files / "no-colon.css"], "no-colon.css does not parse: line 2, column 3: 'display' "
                                                       "where a declaration such as 'color: red' belongs"),
            (good + ["--css", files / "stray-comma.css"], "stray-comma.css does not parse: line 1, column 1: a "
                                                          "rule with an empty selector"),
            (good + ["--css", files / "latin-1.css"], "latin-1.css is not UTF-8 text"),
            (["--url", f"http://127.0.0.1:{closed_port()}/"], "does not answer"),
            (["--url", url + "missing"], "answers with the error 404"),
            (["--url", url + "loop-a"], "redirects more than 10 times"),
            (["--url", url + "huge-page"], "sends more than 4 MiB"),
            (["--url", url + "not-json/"], "not-json.webmanifest is not JSON: "),
            (["--url", url + "huge/"], "huge.webmanifest sends more than 1 MiB"),
            (["--url", url + "text-icon/"], "text.png is not an image"),
            (["--url", url + "huge-icon/"], "huge.png is 20000 by 20000 pixels"),
            (["--url", url + "large-icon/"], "large.png sends more than 8 MiB"),
            (["--url", url + "damaged-icon/"], "damaged.png is a damaged image"),
            (["--url", url + "bad-name/"], "the site's name"),
            (["--url", url + "no-name/", "--id", "org.example.x"], "the site's name"),
            (["--remove", "org.example.none"], "no app org.example.none is installed for you"),
        )
        before = tree(self.work)
        for args, message in cases:
            with self.subTest(args=args):
                status, _, stderr = new_app(self.tool, self.home, *args)
                self.assertNotEqual(status, 0)
                self.assertIn(message, stderr)
                self.assertEqual(tree(self.work), before)

        # An app of an identifier already installed is refused unless --replace.
        status, _, stderr = new_app(self.tool, self.home, "--url", url, "--name", "Once")
        self.assertEqual(status, 0, stderr)
        installed = tree(self.work)
        status, _, stderr = new_app(self.tool, self.home, "--url", url, "--name", "Once", "--icon", ICON)
        self.assertEqual(status, 1)
        self.assertIn("is already installed for you; give --replace", stderr)
        self.assertEqual(tree(self.work), installed)
        status, _, stderr = new_app(self.tool, self.home, "--url", url, "--name", "Once", "--replace")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(tree(self.work), installed)

    def test_a_signal_at_any_moment_leaves_nothing(self):
        # Every step gets its chance: the style check, the fetches (the icon
        # comes late), the staging folder, the install.
        self.site.serve_app()
        slow_icon = png(512)
        self.site.serve("/icon-512.png", lambda: time.sleep(0.05) or slow_icon, content_type="image/png")
        css = self.work / "site.css"
        css.write_text(".banner { display: none; }\n")
        moments = random.Random(31)
        for run_number, number in enumerate((signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT) * 5):
            home = self.work / f"home-{run_number}"
            (home / "tmp").mkdir(parents=True)
            with self.subTest(signal=number, run=run_number):
                run = subprocess.Popen([*hidden_build_tools(), str(self.tool), "--url", self.site.url, "--css", css],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                       env=dict(os.environ, **home_env(home)))
                time.sleep(moments.uniform(0.0, 0.3))
                run.send_signal(number)
                status = run.wait(timeout=harness.DEFAULT_TIMEOUT)
                if status == 0:  # done before the signal came: then whole
                    self.assertEqual(len(list((home / ".local/share/applications").glob("*.desktop"))), 1)
                    programs = [path for path in (home / ".local/share/harbovane/apps").glob("*/*") if path.is_file()]
                    self.assertEqual(len(programs), 1)
                else:
                    # Ended by the signal itself when it came before the tool held
                    # signals, at its very start.
                    self.assertIn(status, (128 + number, -number), run.stderr.read())
                    self.assertEqual(tree(home), ["tmp"])
                run.stdout.close()
                run.stderr.close()


class NoManifestTest(unittest.TestCase):
    """A site without a manifest gives an app of its page's title and icon."""

    def test_the_pages_title_and_icon_make_the_app(self):
        work = Path(tempfile.mkdtemp(prefix="harbovane-new-app-plain-"))
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        (work / "tmp").mkdir()
        site = LoopbackSite()
        self.addCleanup(site.close)
        cases = (  # (the page's head, the icon served where, its size: the app's icon is the largest given)
            (b'<title>  Plain &amp; simple\n site </title><link rel="icon" sizes="32x32" href="/small.png">'
             b'<link rel="apple-touch-icon" sizes="180x180" href="/touch.png">', "/touch.png"),
            (b'<title>Plain &amp; simple site</title>', "/favicon.ico"),
        )
        site.serve("/small.png", png(32), content_type="image/png")
        for head, icon in cases:
            with self.subTest(icon=icon):
                site.serve("/", b"<!doctype html><html><head>" + head + b"</head><body>x</body></html>")
                site.serve(icon, png(180, width=120), content_type="image/png")
                site.requested.clear()
                status, _, stderr = new_app(build_dir() / "harbovane-new-app", work, "--url", site.url, "--replace")
                self.assertEqual(status, 0, stderr)
                [entry] = list((work / ".local/share/applications").glob("*.desktop"))
                self.assertEqual(desktop_entry(entry)["Desktop Entry"]["Name"], "Plain & simple site")
                app_id = entry.name.removesuffix(".desktop")
                # The site's address stays whole in it, its port and the name follow.
                port = site.url.rstrip("/").rsplit(":", 1)[1]
                self.assertEqual(app_id, f"ip_127_0_0_1._{port}.plain_simple_site")
                # Padded to a square: the 120 by 180 image stands in the middle, clear at its sides.
                big = work / ".local/share/icons/hicolor/512x512/apps" / f"{app_id}.png"
                self.assertEqual(harness_png_size(big), (512, 512))
                self.assertIn(icon, site.requested)
                self.assertNotIn("/small.png", site.requested)
                self.assertEqual(alpha_at(big, 20, 256), 0)
                self.assertEqual(alpha_at(big, 256, 256), 255)
                del site.pages[icon]


def desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path)
    return entry


INBOX = b"""<!doctype html><title>Inbox</title><script src="/harness/report.js"></script>
<script>report('opened ' + location.pathname + location.search, document.cookie);</script>"""


REGISTER = b"""<!doctype html><title>Register</title><script src="/harness/report.js"></script>
<button style="position: fixed; inset: 0; width: 100%; height: 100%">Open coffee links here</button>
<script>
  report('ready', location.pathname);
  document.querySelector('button').addEventListener('click', () => {
    navigator.registerProtocolHandler('web+coffee', '/brew?u=%s');
    report('registered', 'asked');
  });
</script>"""


class AppTest(harness.E2ETestCase):
    """Made for a throw-away user from the site's manifest, with no build tools; run from its entry."""

    def setUp(self):
        super().setUp()
        self.tool = build_dir() / "harbovane-new-app"
        # One session bus, so that each app is one instance, with the
        # accessibility bus that finds the prompt's buttons.
        self.widgets = harness.Widgets()
        self.addCleanup(self.widgets.close)
        self.site.route("/", lambda handler: (200, {"Content-Type": "text/html"}, PAGE))
        self.site.route("/app.webmanifest", lambda handler: (200, {"Content-Type": "application/manifest+json"},
                                                             manifest()))
        icons = {size: png(size) for size in (192, 512)}
        for size, data in icons.items():
            self.site.route(f"/icon-{size}.png", lambda handler, data=data: (200, {"Content-Type": "image/png"}, data))
        # The first visit of each app gets a cookie of its own.
        self.accounts = iter(("first", "second", "third"))
        self.site.route("/inbox", lambda handler: (
            200, {"Content-Type": "text/html",
                  **({} if "account=" in (handler.headers.get("Cookie") or "") else
                     {"Set-Cookie": f"account={next(self.accounts)}; Max-Age=3600; Path=/"})}, INBOX))
        for path in ("/compose", "/brew"):
            self.site.route(path, lambda handler: (200, {"Content-Type": "text/html"}, INBOX))
        self.site.route("/register", lambda handler: (200, {"Content-Type": "text/html"}, REGISTER))

    def make(self, *args):
        status, stdout, stderr = new_app(self.tool, self.home.path, "--url", harness.SITE_URL, *args)
        self.assertEqual(status, 0, stderr)
        return stdout

    def entries(self):
        return sorted(path for path in (self.home.data / "applications").glob("*.desktop")
                      if path.name != "fake-browser.desktop")

    def start_from_entry(self, path, address=None, action=None):
        """Starts the entry's program as the desktop does, with `address` for its %u, or its action `action`."""
        section = f"Desktop Action {action}" if action else "Desktop Entry"
        command = [word.replace("%%", "%") for word in shlex.split(desktop_entry(path)[section]["Exec"])]
        command = [address if word == "%u" else word for word in command if word != "%u" or address]
        program = harness.Program(self.display, command[0], self.program_env(self.widgets.env()),
                                  self.home.path, args=command[1:])
        self._programs.append(program)
        return program

    def test_an_app_from_the_manifest_runs_beside_another_account_and_goes_without_a_trace(self):
        opened_outside = self.home.use_fake_browser()
        before = tree(self.home.path)
        self.make()
        [entry_path] = self.entries()
        validated = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        entry = desktop_entry(entry_path)["Desktop Entry"]
        self.assertEqual(entry["Name"], "Loopback Mail")
        app_id = entry["Icon"]
        self.assertEqual(entry_path.name, f"{app_id}.desktop")
        self.assertEqual(entry["StartupWMClass"], app_id)
        self.assertEqual(entry["MimeType"], "x-scheme-handler/mailto;")
        self.assertEqual(entry["Actions"], "shortcut-0;")
        self.assertEqual(desktop_entry(entry_path)["Desktop Action shortcut-0"]["Name"], "Write a message")
        # The manifest's best icon is the app's: its 512-pixel one, not the 192.
        requested = [path for _, path, _ in self.site.requests]
        self.assertIn("/icon-512.png", requested)
        self.assertNotIn("/icon-192.png", requested)
        for size in (16, 48, 256, 512):
            icon = self.home.data / "icons" / "hicolor" / f"{size}x{size}" / "apps" / f"{app_id}.png"
            self.assertEqual(harness_png_size(icon), (size, size))
        metainfo = self.home.data / "metainfo" / f"{app_id}.metainfo.xml"
        checked = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                                 capture_output=True, text=True)
        self.assertNotIn("E:", checked.stdout)
        listed = subprocess.run([str(self.tool), "--list"], capture_output=True, text=True, check=True,
                                env=dict(os.environ, **home_env(self.home.path))).stdout
        self.assertIn(f"{app_id}\tLoopback Mail\t{harness.SITE_URL}inbox?from=app", listed)

        # Started from its entry it opens the manifest's start address, with the site's cookie its own.
        first = self.start_from_entry(entry_path)
        first.wait_window()
        self.assertEqual(self.site.wait_report("opened /inbox?from=app"), "account=first")

        # Started again with an address of its own host, with a mailto: address
        # (its handler's page), through the shortcut's action: the one window
        # shows each. Another host's address goes to the browser.
        for address, action, shown in ((f"{harness.SITE_URL}compose?draft=4", None, "/compose?draft=4"),
                                       ("mailto:someone@example.org", None,
                                        "/compose?to=mailto%3Asomeone%40example.org"),
                                       (None, "shortcut-0", "/compose")):
            again = self.start_from_entry(entry_path, address, action)
            self.assertEqual(again.wait_exit(), 0, again.stderr())
            self.assertEqual(self.site.wait_report(f"opened {shown}"), "account=first")
            self.assertEqual(self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(first.pid)).split(),
                             [first.window])
        # A page of its own registers a scheme: allowed in the prompt, it joins the
        # entry's, and such an address then shows the handler's page.
        again = self.start_from_entry(entry_path, f"{harness.SITE_URL}register")
        self.assertEqual(again.wait_exit(), 0, again.stderr())
        self.assertEqual(self.site.wait_report("ready"), "/register")
        geometry = self.x.geometry(first.window)
        self.x.click(first.window, geometry[2] // 2, geometry[3] // 2)
        self.assertEqual(self.site.wait_report("registered"), "asked")
        self.widgets.wait(first, "label", "localhost wants to open web+coffee links")
        self.x.click_center(self.widgets.wait(first, "push button", "Allow", sensitive=True))
        harness.wait_until(lambda: "x-scheme-handler/web+coffee;" in entry_path.read_text(),
                           message="the scheme in the entry")
        self.assertEqual(desktop_entry(entry_path)["Desktop Entry"]["MimeType"],
                         "x-scheme-handler/mailto;x-scheme-handler/web+coffee;")
        again = self.start_from_entry(entry_path, "web+coffee:latte")
        self.assertEqual(again.wait_exit(), 0, again.stderr())
        self.assertEqual(self.site.wait_report("opened /brew?u=web%2Bcoffee%3Alatte"), "account=first")
        elsewhere = self.start_from_entry(entry_path, f"{harness.SECOND_URL}elsewhere")
        self.assertEqual(elsewhere.wait_exit(), 0, elsewhere.stderr())
        harness.wait_until(opened_outside.exists, message="the browser to be given the address")
        self.assertEqual(opened_outside.read_text(), f"{harness.SECOND_URL}elsewhere\n")

        # A second account: another name, so another app, beside the first with cookies of its own.
        self.site.clear()
        self.make("--name", "Work Mail")
        [second_path] = [path for path in self.entries() if path != entry_path]
        self.assertNotEqual(second_path.name, entry_path.name)
        second = self.start_from_entry(second_path)
        second.wait_window()
        self.assertEqual(self.site.wait_report("opened /inbox?from=app"), "account=second")
        cookies = [headers.get("Cookie") for _, path, headers in self.site.requests if path.startswith("/inbox")]
        self.assertEqual(cookies, [None])
        self.assertTrue(first.running() and second.running())
        self.assertEqual(second.stop(), 0)
        self.assertEqual(first.stop(), 0)

        # The program file alone, in another folder with a fresh home, is the app.
        alone = harness.Home()
        self.addCleanup(alone.remove)
        copy = alone.path / "copy" / "mail"
        copy.parent.mkdir()
        shutil.copy2(Path(shlex.split(entry["Exec"])[0]), copy)
        self.site.clear()
        moved = harness.Program(self.display, str(copy), harness.program_env(self.display, alone), alone.path)
        self._programs.append(moved)
        moved.wait_window()
        self.assertEqual(self.site.wait_report("opened /inbox?from=app"), "account=third")
        self.assertEqual(moved.stop(), 0)

        # Removed with its data, nothing of either app is left.
        for path in (entry_path, second_path):
            removed = subprocess.run([str(self.tool), "--remove", path.name, "--purge"], capture_output=True,
                                     text=True, env=dict(os.environ, **home_env(self.home.path)))
            self.assertEqual(removed.returncode, 0, removed.stderr)
        # What is left is the desktop's own (dconf's, Mesa's and WebKit's caches
        # and sandbox notes, the spell checker's word lists) and the test's own
        # files (its logs, the fake browser's list).
        shared = (".cache/dconf/", ".cache/mesa_shader_cache", ".cache/.flatpak/", ".cache/webkitgtk/",
                  ".config/enchant/", "stdout-", "stderr-", "opened-outside")
        after = [path for path in tree(self.home.path)
                 if (self.home.path / path).is_file() and not path.startswith(shared)]
        self.assertEqual(after, [path for path in before if (self.home.path / path).is_file()])


ASKING = b"""<!doctype html><title>Asking</title><script src="/harness/report.js"></script>
<style>button { position: fixed; left: 0; width: 100%; height: 50%; }</style>
<button id="notify" style="top: 0">Notify me</button><button id="open" style="top: 50%">Open a window</button>
<script>
  report('ready', location.pathname);
  document.getElementById('open').onclick = () => report('window', String(Boolean(window.open('/inbox?popup'))));
  document.getElementById('notify').onclick = () => Notification.requestPermission();
  window.lumoBridge.invoke('download_file', { params: { url: `${location.origin}/saved.txt`, filename: 'saved.txt' } })
    .then((reply) => report('saved', reply), (error) => report('saved', `error: ${error}`));
</script>"""


# What a window of a program without its web process extension says (src/shell_gtk/web/web_context.h).
WITHOUT_EXTENSION = ("This copy of the app is without the helper file it needs beside it (web-extensions/asking-frames.so): "
                     "the site cannot open windows, ask to send notifications or read the clipboard. Start the "
                     "installed app, or make one with harbovane-new-app.")


class MadeAppAsksTest(harness.E2ETestCase):
    """An app made each way a user makes one (from the build folder, from the installed package, as a Debian
    package) finds the program's web process extension, so that a click opens the window the page asks for and
    puts its question, and its HTTP module, so that the bridge downloads; a copy of its program file alone opens
    the site and says in its window what it cannot do, and fails a download naming the module it lacks."""

    def setUp(self):
        super().setUp()
        self.widgets = harness.Widgets()
        self.addCleanup(self.widgets.close)
        self.site.route("/", lambda handler: (200, {"Content-Type": "text/html"}, ASKING))
        self.site.route("/inbox", lambda handler: (200, {"Content-Type": "text/html"}, INBOX))
        self.site.route("/saved.txt", lambda handler: (200, {"Content-Type": "text/plain"}, b"saved by the app"))
        (self.home.path / "tmp").mkdir()
        self.work = Path(tempfile.mkdtemp(prefix="harbovane-new-app-asks-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def installed(self, prefix):
        root = self.work / prefix
        if not root.exists():
            subprocess.run(["cmake", "--install", build_dir(), "--prefix", root / "usr", "--strip"], check=True,
                           capture_output=True, timeout=120)
        return root / "usr" / "bin" / "harbovane-new-app"

    def made_for_the_user(self, tool, name):
        status, stdout, stderr = new_app(tool, self.home.path, "--url", harness.SITE_URL, "--name", name)
        self.assertEqual(status, 0, stderr)
        return Path(stdout.split("program: ", 1)[1].split("\n", 1)[0])

    def made_as_a_package(self, name):
        out = self.work / "out"
        status, _, stderr = new_app(self.installed("root"), self.home.path, "--url", harness.SITE_URL, "--name",
                                    name, "--deb", "--out", out)
        self.assertEqual(status, 0, stderr)
        [deb] = list(out.glob("*.deb"))
        unpacked = self.work / "system"
        subprocess.run(["dpkg", "-x", deb, unpacked], check=True)
        deb.unlink()
        return unpacked / "usr" / "bin" / name.lower().replace(" ", "-")

    def run_app(self, program):
        started = harness.Program(self.display, str(program), self.program_env(self.widgets.env()),
                                  self.home.path)
        self._programs.append(started)
        window = started.wait_window()
        self.assertEqual(self.site.wait_report("ready"), "/")
        return started, window

    def windows(self, program):
        return self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid),
                                check=False).split()

    def test_each_way_of_making_an_app_opens_windows_and_asks_on_a_click(self):
        ways = (("from the build folder", lambda: self.made_for_the_user(build_dir() / "harbovane-new-app",
                                                                         "Build Mail")),
                ("from the installed package", lambda: self.made_for_the_user(self.installed("root"),
                                                                              "Installed Mail")),
                ("as a Debian package", lambda: self.made_as_a_package("Packaged Mail")))
        for way, make in ways:
            with self.subTest(way=way):
                self.site.clear()
                program, window = self.run_app(make())
                self.assertNotIn("extension", program.stderr())
                # It downloads with the copy of the HTTP module it was given.
                self.assertEqual(self.site.wait_report("saved"), None)
                height = self.x.geometry(window)[3]
                self.x.click(window, 100, height // 4)
                self.widgets.wait(program, "label", f"localhost:{harness.SITE_PORT} wants to send you notifications")
                self.x.click(window, 100, height * 7 // 8)
                self.assertEqual(self.site.wait_report("window"), "true")
                harness.wait_until(lambda: len(self.windows(program)) == 2, message="the window the click opened")
                program.close()


    def test_a_copy_of_the_program_file_alone_opens_the_site_and_says_what_it_cannot_do(self):
        made = self.made_for_the_user(build_dir() / "harbovane-new-app", "Build Mail")
        copy = self.work / "copy" / "mail"
        copy.parent.mkdir()
        shutil.copy2(made, copy)
        if Path("/usr/lib/harbovane/web-extensions").is_dir():
            self.skipTest("the package is installed on this machine: its extension serves every copy")
        program, window = self.run_app(copy)
        self.assertIn("web process extension", program.stderr())
        self.widgets.wait(program, "label", WITHOUT_EXTENSION)
        self.assertIn("http-client.so is in none of the folders", self.site.wait_report("saved"))
        self.x.click(window, 100, self.x.geometry(window)[3] * 7 // 8)
        self.assertEqual(self.site.wait_report("window"), "false")


def alpha_at(path, x, y):
    """The opacity of the pixel (x, y) of the PNG at `path`."""
    script = ("import sys, gi; gi.require_version('GdkPixbuf', '2.0'); from gi.repository import GdkPixbuf; "
              "p = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1]); x, y = int(sys.argv[2]), int(sys.argv[3]); "
              "print(p.get_pixels()[y * p.get_rowstride() + x * p.get_n_channels() + 3])")
    return int(subprocess.run(["/usr/bin/python3", "-c", script, str(path), str(x), str(y)], capture_output=True,
                              text=True, check=True).stdout)


def harness_png_size(path):
    data = Path(path).read_bytes()
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


class DebianPackageTest(unittest.TestCase):
    """From the installed package, with no build tools: a Debian package that lintian passes and apt takes."""

    def test_the_installed_tool_makes_a_package_lintian_passes(self):
        work = Path(tempfile.mkdtemp(prefix="harbovane-new-app-deb-"))
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        root = work / "root"
        subprocess.run(["cmake", "--install", build_dir(), "--prefix", root / "usr", "--strip"], check=True,
                       capture_output=True, timeout=120)
        site = LoopbackSite()
        self.addCleanup(site.close)
        site.serve_app()
        home = work / "home"
        (home / "tmp").mkdir(parents=True)
        out = work / "out"
        status, stdout, stderr = new_app(root / "usr" / "bin" / "harbovane-new-app", home, "--url", site.url,
                                         "--name", "Loopback Mail", "--deb", "--out", out)
        self.assertEqual(status, 0, stderr)
        [deb] = list(out.glob("*.deb"))
        self.assertEqual(deb.name, "loopback-mail_1.0.0_amd64.deb")
        self.assertEqual(tree(home), ["tmp"])
        self.assertEqual(tree(out), [deb.name])
        report = subprocess.run(["lintian", "--no-tag-display-limit", deb], capture_output=True, text=True,
                                timeout=300)
        errors = [line for line in report.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], report.stdout)
        # apt takes it (simulated: nothing is installed on this machine).
        simulated = subprocess.run(["apt-get", "install", "--simulate", deb], capture_output=True, text=True,
                                   timeout=120)
        self.assertEqual(simulated.returncode, 0, simulated.stdout + simulated.stderr)
        self.assertIn("Inst loopback-mail (1.0.0", simulated.stdout)
        unpacked = work / "unpacked"
        subprocess.run(["dpkg", "-x", deb, unpacked], check=True)
        self.assertTrue((unpacked / "usr" / "bin" / "loopback-mail").is_file())
        [entry] = list((unpacked / "usr" / "share" / "applications").glob("*.desktop"))
        self.assertEqual(desktop_entry(entry)["Desktop Entry"]["Exec"].split()[0], "loopback-mail")


if __name__ == "__main__":
    harness.main()
