"""The installed program: what `cmake --install` puts where, checked by the
desktop's own validators, and the Debian package, checked by lintian,
unpacked into a throw-away root and run from there under Xvfb.

Run through ctest, which passes the build folder and the configuration folder
the program was built with (HARBOVANE_BUILD_DIR, HARBOVANE_CONFIG_DIR)."""

import configparser
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import urllib.parse
from pathlib import Path

import harness_path  # noqa: F401  (puts tests/e2e on the path)
import harness

ICON_SIZES = (16, 32, 48, 64, 128, 256, 512)
TIMEOUT = 300
# lintian's pedantic and informational tags that hold for this package, and why:
# spelling-error-in-binary reads machine code and the compiler's merged strings
# as words ("WiH", "mor", "characte").
LINTIAN_ALLOWED = {"spelling-error-in-binary"}


def settings():
    build = os.environ.get("HARBOVANE_BUILD_DIR")
    if not build:
        raise unittest.SkipTest("HARBOVANE_BUILD_DIR is not set (run the test through ctest)")
    cache = (Path(build) / "CMakeCache.txt").read_text()
    values = dict(line.split("=", 1) for line in cache.splitlines() if "=" in line and not line.startswith(("#", "//")))
    return Path(build), values["HARBOVANE_PACKAGE_NAME:STRING"], Path(values["HARBOVANE_CONFIG_DIR:PATH"])


def run(*command, cwd=None):
    done = subprocess.run([str(part) for part in command], capture_output=True, text=True, timeout=TIMEOUT, cwd=cwd)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout + done.stderr


def png_size(path):
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", header[16:24])


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.build, self.package, self.config_dir = settings()
        self.prefix = Path(tempfile.mkdtemp(prefix="harbovane-install-"))
        self.addCleanup(shutil.rmtree, self.prefix, ignore_errors=True)

    def test_installed_files_validate_and_agree_on_the_application_id(self):
        run("cmake", "--install", self.build, "--prefix", self.prefix)
        share = self.prefix / "share"
        entries = list((share / "applications").glob("*.desktop"))
        self.assertEqual(len(entries), 1, entries)
        app_id = entries[0].name.removesuffix(".desktop")
        run("desktop-file-validate", entries[0])
        metainfo = share / "metainfo" / f"{app_id}.metainfo.xml"
        report = run("appstreamcli", "validate", "--pedantic", "--no-net", metainfo)
        # A start address on plain http is the site's own choice (the demo's is local).
        findings = [line for line in report.splitlines() if re.match(r"[EWIP]: ", line)
                    and not re.search(r": url-not-secure http://", line)]
        self.assertEqual(findings, [], report)
        self.assertRegex(metainfo.read_text(), r'<release version="[^"]+" date="\d{4}-\d\d-\d\d"/>')

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(entries[0])
        desktop = entry["Desktop Entry"]
        product_name = json.loads((self.config_dir / "shell.json").read_text())["package"]["productName"]
        self.assertEqual(desktop["Name"], product_name)
        self.assertEqual(desktop["Icon"], app_id)
        self.assertEqual(desktop["StartupWMClass"], app_id)
        self.assertEqual(desktop["Categories"], "Network;")
        self.assertEqual(desktop["StartupNotify"], "true")
        self.assertEqual(desktop["Exec"], f"{self.package} %u")
        self.assertTrue(desktop["Keywords"].endswith("web;site;"), desktop["Keywords"])
        self.assertTrue(os.access(self.prefix / "bin" / self.package, os.X_OK))
        # The HTTP module in a folder of its own beside the web process
        # extension's, whose every file WebKit loads into every page.
        [module] = list(self.prefix.glob(f"lib/**/{self.package}/modules/http-client.so"))
        self.assertEqual([path.name for path in (module.parent.parent / "web-extensions").iterdir()],
                         ["asking-frames.so"])
        self.assertIn(f"<launchable type=\"desktop-id\">{app_id}.desktop</launchable>", metainfo.read_text())
        for size in ICON_SIZES:
            icon = share / "icons" / "hicolor" / f"{size}x{size}" / "apps" / f"{app_id}.png"
            self.assertEqual(png_size(icon), (size, size), icon)


class ConfigCheckTest(unittest.TestCase):
    """The build step that checks the configuration documents with the program's reader."""

    def setUp(self):
        self.build, _, self.config_dir = settings()
        self.work = Path(tempfile.mkdtemp(prefix="harbovane-check-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def check(self, lumo, shell):
        (self.work / "lumo.json").write_text(lumo)
        (self.work / "shell.json").write_text(shell)
        tool = self.build / "src" / "tools" / "harbovane_desktop_files"
        return subprocess.run([tool, self.work / "lumo.json", self.work / "shell.json",
                               harness.ROOT / "png" / "icon_512.png", "app", "app", "someone <a@example.org>",
                               self.work / "out"], capture_output=True, text=True, timeout=60)

    def test_bad_documents_fail_with_line_and_column_and_uncovered_hosts_are_reported(self):
        lumo = (harness.ROOT / "tests" / "support" / "config" / "lumo.json").read_text()
        shell = (harness.ROOT / "tests" / "support" / "config" / "shell.json").read_text()
        cases = (
            (lumo.replace('"width": 1200', '"width": "wide"'), shell, 1,
             rf"^error: {self.work}/lumo\.json: .*line \d+ column \d+"),
            (lumo, shell.replace('"version": "1.0.0"', '"version": 1.0'), 1,
             rf"^error: {self.work}/shell\.json: .*line \d+ column \d+"),
            (lumo.replace("localhost:8081", "example.com"), shell, 0,
             r"^warning: no remoteDomainAccess rule .* http://example\.com/: the bridge"),
            (lumo, shell, 0, r"^$"),
        )
        for lumo_text, shell_text, status, message in cases:
            with self.subTest(message):
                done = self.check(lumo_text, shell_text)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertRegex(done.stderr, message)
                self.assertEqual((self.work / "out" / "share").is_dir(), status == 0)
                shutil.rmtree(self.work / "out", ignore_errors=True)


class PackageTest(harness.E2ETestCase):
    """Builds the package (cpack), checks it with lintian, unpacks it and runs it."""

    def setUp(self):
        super().setUp()
        self.build, self.package, self.config_dir = settings()
        self.work = Path(tempfile.mkdtemp(prefix="harbovane-package-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def start_address(self):
        windows = json.loads((self.config_dir / "lumo.json").read_text())["windows"]
        return urllib.parse.urlsplit(windows[0]["url"]) if windows[0]["url_type"] == "web" else None

    def serve_start_address(self):
        """A page on the start address when it is on this machine: (site, its title) or (None, None)."""
        address = self.start_address()
        if not address or address.hostname not in ("localhost", "127.0.0.1") or not address.port:
            return None, None
        page = self.work / "site"
        page.mkdir()
        (page / "index.html").write_text("<!doctype html><title>Served to the package</title><p>Hello")
        try:
            site = harness.StaticSite(page, address.port)
        except OSError:
            return None, None  # the port is taken: the window is still checked
        self.addCleanup(site.close)
        return site, "Served to the package"

    def test_package_passes_lintian_and_runs_from_a_throw_away_root(self):
        run("cpack", "--config", self.build / "CPackConfig.cmake", "-B", self.work / "out", cwd=self.work)
        packages = list((self.work / "out").glob("*.deb"))
        self.assertEqual(len(packages), 1, packages)
        report = subprocess.run(["lintian", "-I", "--pedantic", "--tag-display-limit", "0", packages[0]],
                                capture_output=True, text=True, timeout=TIMEOUT)
        tags = [line for line in report.stdout.splitlines() if re.match(r"[EWIPX]: ", line)
                and line.split()[2] not in LINTIAN_ALLOWED]
        self.assertEqual(tags, [], report.stdout)
        depends = run("dpkg-deb", "--field", packages[0], "Depends")
        self.assertIn("libwebkit2gtk-4.1-0", depends)
        # What the HTTP module loads.
        self.assertIn("libcurl4", depends)
        # What WebKit's sandbox of the pages runs.
        self.assertIn("bubblewrap", depends)
        self.assertIn("xdg-dbus-proxy", depends)

        root = self.work / "root"
        run("dpkg", "-x", packages[0], root)
        self.assertEqual(len(list(root.glob(f"usr/lib/**/{self.package}/modules/http-client.so"))), 1)
        program_path = root / "usr" / "bin" / self.package
        _, title = self.serve_start_address()
        program = harness.Program(self.display, str(program_path), self.program_env(), self.home.path)
        self._programs.append(program)
        window = program.wait_window()
        if title:
            harness.wait_until(lambda: self.x.name(window) == title, message="the served page's title")
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
