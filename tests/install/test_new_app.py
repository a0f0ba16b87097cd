"""scripts/new-app: bad inputs end with a clear message and leave nothing;
a second site's app is built with its package, installs beside harbovane and
runs beside it with its own data folders, window class, desktop entry and
instance.

Run through ctest (HARBOVANE_BUILD_DIR names the build folder; the new app is
built below it so that ccache's entries serve the next run)."""

import configparser
import os
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness_path  # noqa: F401  (puts tests/e2e on the path)
import harness

ROOT = Path(__file__).resolve().parent.parent.parent
NEW_APP = ROOT / "scripts" / "new-app"
SECOND_ID = "org.example.second-site"
SECOND_APP_ID = "org.example.second_site"
SECOND_URL = "http://127.0.0.1:18082/"
# The second app's own style adjustment, and a page that shows it: the page
# reports the banner's display, and the same page of another host in a frame.
SECOND_CSS = ".banner {\n  display: none;\n}\n"
BANNER_PAGE = """<!doctype html><title>A page title</title><script src="/harness/report.js"></script>
<p class="banner">get the app</p>{frame}
<script>
  window.addEventListener('load', () => report(`banner ${{location.host}}`,
                                              getComputedStyle(document.querySelector('.banner')).display));
</script>"""


def build_dir():
    build = os.environ.get("HARBOVANE_BUILD_DIR")
    if not build:
        raise unittest.SkipTest("HARBOVANE_BUILD_DIR is not set (run the test through ctest)")
    return Path(build)


def new_app(*args, timeout=60):
    done = subprocess.run([str(NEW_APP), *map(str, args)], capture_output=True, text=True, timeout=timeout,
                          env=dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="2"))
    return done.returncode, done.stdout, done.stderr


class BadInputTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="harbovane-new-app-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def test_bad_inputs_fail_with_a_clear_message_and_leave_nothing(self):
        (self.work / "not-a-png.png").write_text("plain text")
        (self.work / "a-file").write_text("")
        wide = self.work / "wide.png"
        shutil.copyfile(ROOT / "png" / "icon_512.png", wide)
        with open(wide, "r+b") as image:  # the header's width: 1024 by 512
            image.seek(16)
            image.write((1024).to_bytes(4, "big"))
        huge = self.work / "huge.png"  # the header's size: 20000 by 20000
        shutil.copyfile(ROOT / "png" / "icon_512.png", huge)
        with open(huge, "r+b") as image:
            image.seek(16)
            image.write((20000).to_bytes(4, "big") * 2)
        damaged = self.work / "damaged.png"  # a byte of the pixels changed
        icon = bytearray((ROOT / "png" / "icon_512.png").read_bytes())
        icon[icon.find(b"IDAT") + 100] ^= 0xFF
        damaged.write_bytes(bytes(icon))
        cut = self.work / "cut.png"
        cut.write_bytes(bytes(icon[:len(icon) // 2]))
        stylesheets = {"unclosed.css": ".banner { display: none;\n", "no-colon.css": ".banner {\n  display none;\n}\n",
                       "stray-comma.css": ".a,\n.b, {\n  color: red;\n}\n", "latin-1.css": "p::after { content: 'é' }"}
        for name, text in stylesheets.items():
            (self.work / name).write_bytes(text.encode("latin-1"))
        good = ["--name", "Site", "--url", "https://example.com/"]
        cases = (
            (["--name", "Site", "--url", "example.com"], '--url "example.com" has no scheme'),
            (["--name", "Site", "--url", "https://"], '--url "https://" has no host'),
            (["--name", "Site", "--url", "file:///etc/passwd"], 'has the scheme "file"'),
            (["--name", "Site", "--url", "http://example.com:99999/"], "has a bad port"),
            (good + ["--width", "-5"], "--width -5 is out of range"),
            (good + ["--height", "tall"], '--height "tall" is not a number of pixels'),
            (good + ["--width", "nan"], "--width nan is out of range"),
            (good + ["--icon", self.work / "missing.png"], "missing.png: cannot read it: No such file"),
            (good + ["--icon", self.work / "not-a-png.png"], "not-a-png.png is not a PNG image"),
            (good + ["--icon", wide], "is 1024 by 512 pixels; it must be square"),
            (good + ["--out", self.work / "a-file"], "exists and is not an empty folder"),
            (good + ["--out", self.work / "a-file" / "app"], "is not a folder"),
            (good + ["--out", self.work / "missing" / "app"], "does not exist"),
            (good + ["--out", "/proc/harbovane-app"], "cannot write into /proc"),
            (["--name", "\x07", "--url", "https://example.com/"], "--name"),
            # Refused before anything is built: each of these once failed only
            # after minutes, or cost gigabytes, or ended in a traceback.
            (good + ["--id", "../x"], '--id "../x" has an empty element'),
            (good + ["--id", "com/example.x"], "has the character '/'"),
            (good + ["--id", "example"], "needs at least two elements"),
            (["--name", "N" * 300, "--url", "https://example.com/"], "--name is 300 characters long"),
            (good + ["--icon", huge], "is 20000 by 20000 pixels; give at most 1024 by 1024"),
            (good + ["--icon", damaged], "is a damaged PNG image: it has a damaged IDAT chunk"),
            (good + ["--icon", cut], "is a damaged PNG image"),
            (good + ["--width", "0.5"], "--width 0.5 is not a whole number of pixels"),
            (["--name", "Site"], "the following arguments are required: --url"),
            (good + ["--css", self.work / "missing.css"], "missing.css: cannot read it: No such file"),
            (good + ["--css", self.work / "unclosed.css"], "unclosed.css does not parse: line 1, column 9: the '{' "
                                                           "opened here is not closed"),
            (good + ["--css", self.work / "no-colon.css"], "no-colon.css does not parse: line 2, column 3: 'display' "
                                                           "where a declaration such as 'color: red' belongs"),
            (good + ["--css", self.work / "stray-comma.css"], "stray-comma.css does not parse: line 1, column 1: a "
                                                              "rule with an empty selector"),
            (good + ["--css", self.work / "latin-1.css"], "latin-1.css is not UTF-8 text"),
        )
        before = sorted(self.work.iterdir())
        for args, message in cases:
            with self.subTest(args=args):
                status, stdout, stderr = new_app(*args, "--out", self.work / "app") if "--out" not in args \
                    else new_app(*args)
                self.assertNotEqual(status, 0)
                self.assertIn(message, stderr)
                self.assertEqual(sorted(self.work.iterdir()), before)


    def test_a_signal_while_building_leaves_nothing(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number):
                run = subprocess.Popen([str(NEW_APP), "--name", "Site", "--url", "https://example.com/", "--out",
                                        self.work / "app"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       text=True)
                # The staging folder is there once the build has begun.
                harness.wait_until(lambda: any(self.work.iterdir()), message="the build to begin")
                run.send_signal(number)
                self.assertEqual(run.wait(timeout=harness.DEFAULT_TIMEOUT), 128 + number)
                self.assertEqual(list(self.work.iterdir()), [])


class SecondAppTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "basic"

    def setUp(self):
        super().setUp()
        self.work = Path(tempfile.mkdtemp(prefix="new-app-", dir=build_dir()))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.bus = harness.SessionBus()
        self.addCleanup(self.bus.close)

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus.address}

    def desktop_entry(self, path):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(path)
        return entry["Desktop Entry"]

    def window_class(self, window):
        return self.display.run("xprop", "-id", window, "WM_CLASS")

    def test_second_app_is_built_and_lives_beside_harbovane(self):
        out = self.work / "second"
        # An identifier no application id can be made of is refused before anything is built, with nothing left.
        status, _, stderr = new_app("--name", "Second Site", "--url", SECOND_URL, "--id", "org.example.second site",
                                    "--out", out, timeout=3600)
        self.assertEqual(status, 1, stderr)
        self.assertIn("--id \"org.example.second site\" has the character ' '", stderr)
        self.assertEqual(list(self.work.iterdir()), [])

        css = self.work / "second.css"
        css.write_text(SECOND_CSS)
        status, stdout, stderr = new_app("--name", "Second Site", "--url", SECOND_URL, "--id", SECOND_ID,
                                         "--width", "800", "--height", "600", "--css", css, "--out", out, timeout=3600)
        self.assertEqual(status, 0, stderr)
        css.unlink()
        deb = out / "second-site_1.0.0_amd64.deb"
        self.assertEqual(sorted(path.name for path in out.iterdir()), sorted(["config", deb.name, "second-site"]))
        self.assertEqual((out / "config" / "site.css").read_text(), SECOND_CSS)
        self.assertIn(str(deb), stdout)
        self.assertEqual(list(self.work.iterdir()), [out])

        # Installed side by side: no file of one package is a file of the other.
        root = self.work / "root"
        subprocess.run(["dpkg", "-x", deb, root], check=True, timeout=120)
        second_files = {path for path in root.rglob("*") if path.is_file()}
        subprocess.run(["cmake", "--install", build_dir(), "--prefix", root / "usr"], check=True,
                       capture_output=True, timeout=120)
        all_files = {path for path in root.rglob("*") if path.is_file()}
        harbovane_files = all_files - second_files
        self.assertTrue(harbovane_files)
        self.assertEqual(len(all_files), len(second_files) + len(harbovane_files))
        applications = root / "usr" / "share" / "applications"
        second_entry = self.desktop_entry(applications / f"{SECOND_APP_ID}.desktop")
        harbovane_entry = self.desktop_entry(applications / "com.lumo._3fa9c2.desktop")
        self.assertEqual(second_entry["StartupWMClass"], SECOND_APP_ID)
        self.assertNotEqual(second_entry["StartupWMClass"], harbovane_entry["StartupWMClass"])
        self.assertEqual(second_entry["Name"], "Second Site")
        self.assertTrue((root / "usr" / "share" / "icons" / "hicolor" / "48x48" / "apps" /
                         f"{SECOND_APP_ID}.png").is_file())

        # Both run on one session bus and one home: two instances, two windows, separate data.
        # The second app's page has its adjustment; the same page of another host, in a frame, has not.
        frame = '<iframe src="http://localhost:18081/banner.html"></iframe>'
        self.site.route("/", lambda handler: (200, {"Content-Type": "text/html"},
                                              BANNER_PAGE.format(frame=frame).encode()))
        self.site.route("/banner.html", lambda handler: (200, {"Content-Type": "text/html"},
                                                         BANNER_PAGE.format(frame="").encode()))
        harbovane = self.start_program(env=self.env())
        harbovane_window = harbovane.wait_window()
        second_path = str(root / "usr" / "bin" / "second-site")
        second = harness.Program(self.display, second_path, self.program_env(self.env()), self.home.path)
        self._programs.append(second)
        second_window = second.wait_window()
        self.assertIn(f'"{SECOND_APP_ID}"', self.window_class(second_window))
        self.assertIn('"com.lumo._3fa9c2"', self.window_class(harbovane_window))
        harness.wait_until(lambda: self.x.name(second_window) == "A page title", message="the second app's page")
        self.assertEqual(self.site.wait_report("banner 127.0.0.1:18082"), "none")
        self.assertEqual(self.site.wait_report("banner localhost:18081"), "block")
        for folder in (self.home.config / "Second Site", self.home.config / "harbovane",
                       self.home.data / SECOND_ID, self.home.data / "com.lumo.3fa9c2"):
            harness.wait_until(folder.is_dir, message=f"the folder {folder}")

        # A second launch of the second app goes to its own first instance only.
        again = harness.Program(self.display, second_path, self.program_env(self.env()), self.home.path)
        self._programs.append(again)
        self.assertEqual(again.wait_exit(), 0, again.stderr())
        self.assertTrue(harbovane.running() and second.running())
        self.assertEqual(second.stop(), 0)
        self.assertEqual(harbovane.stop(), 0)


if __name__ == "__main__":
    harness.main()
