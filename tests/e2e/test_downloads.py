"""Saving files in the real program: commands invoked from the site, a
response the web view cannot show, files a page script makes (blobs and data
URIs, saved through the web view's own download), bad addresses and names,
progress and cancel, a small disk, and quitting. Each action gives exactly
one file in Downloads, or a failure and none."""

import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import harness

FIXTURE = harness.FIXTURES / "downloads"
STARTED = "Start downloading~"
SAVED = "Download successful, saved to download directory~"
FAILED = "Download failed, please check your network connection~"
STARTED_ZH = "开始下载中~"
SAVED_ZH = "下载成功，已保存到下载目录~"
CANCELLED = "Download cancelled~"
DISK_FULL = "Download failed, the disk is full~"
ENGLISH = {"LANG": "C.UTF-8"}


def paced_body(size, piece, pause):
    """A body writer for Site.route: `size` bytes in pieces of `piece` with
    `pause` seconds before each, given up once the client leaves."""
    def write(stream):
        sent = 0
        while sent < size:
            time.sleep(pause)
            count = min(piece, size - sent)
            stream.write(b"t" * count)
            stream.flush()
            sent += count
    return write


def pattern(size):
    """`size` bytes counting 0 to 250 over and over, as the fixture page makes them."""
    period = bytes(range(251))
    return (period * (size // len(period) + 1))[:size]


class DownloadsTest(harness.E2ETestCase):
    site_root = FIXTURE

    def start(self, action, env=None):
        self.site.route("/", lambda handler: (302, {"Location": f"/index.html?{action}"}, b""))
        program = self.start_program(env=env)
        program.wait_window()
        return program

    def downloads(self):
        return sorted(self.home.downloads.iterdir())

    def test_invoke_from_the_site_saves_the_file_with_notices_in_the_users_language(self):
        program = self.start("invoke", env={"LANG": "zh_CN.UTF-8"})
        self.assertEqual(self.site.wait_report("reply"), None)
        self.assertEqual((self.site.wait_report("toast-1"), self.site.wait_report("toast-2")), (STARTED_ZH, SAVED_ZH))
        saved = self.downloads()
        self.assertEqual([path.name for path in saved], ["data.bin"])
        self.assertEqual(saved[0].read_bytes(), (FIXTURE / "files" / "data.bin").read_bytes())
        self.assertEqual(program.stop(), 0)

    def test_a_document_of_another_host_gets_no_bridge(self):
        program = self.start("frame")
        self.assertEqual(self.site.wait_report("loaded"), "object")
        self.assertEqual(self.site.wait_report("frame-bridge"), "undefined")
        self.assertEqual(self.downloads(), [])
        self.assertEqual(program.stop(), 0)

    def test_an_attachment_the_page_scripts_leave_alone_is_saved_once_with_the_sites_cookie(self):
        self.site.route("/export", lambda handler: (
            200, {"Content-Type": "text/csv", "Content-Disposition": 'attachment; filename="figures.csv"'}, b"a,b\n1,2\n"))
        program = self.start("attachment", env={"LANG": "C.UTF-8"})
        self.assertEqual(self.site.wait_report("toast-2"), SAVED)
        self.assertIn("session=s1", self.site.wait_request("/export").get("Cookie", ""))
        saved = self.downloads()
        self.assertEqual([path.name for path in saved], ["figures.csv"])
        self.assertEqual(saved[0].read_bytes(), b"a,b\n1,2\n")
        self.assertEqual(program.stop(), 0)

    def saved_once(self, program, name, size):
        """Waits for the start and success notices and checks that `name` alone
        was saved, with `size` bytes counting 0 to 250 over and over."""
        self.assertEqual((self.site.wait_report("toast-1"), self.site.wait_report("toast-2", timeout=120)),
                         (STARTED, SAVED))
        self.assertEqual(program.stop(), 0)
        self.assertEqual(self.downloads(), [self.home.downloads / name])
        self.assertEqual((self.home.downloads / name).read_bytes(), pattern(size))

    def test_quitting_with_thousands_of_saves_queued_exits_cleanly(self):
        program = self.start("flood", env={"LANG": "C.UTF-8"})
        self.site.wait_report("flooded")
        harness.wait_until(lambda: self.downloads(), message="the first saved file")
        self.assertEqual(program.stop(), 0, program.stderr())
        self.assertNotIn("a background task failed", program.stderr())
        saved = self.downloads()
        # Reported for the record, not checked: how many of the saves ran before the quit.
        print(f"\n{len(saved)} of 3000 saves done at the quit", flush=True)
        self.assertEqual([path for path in saved if path.name.startswith(".")], [])
        expected = bytes(i % 251 for i in range(1024))
        for path in saved:
            self.assertEqual(path.read_bytes(), expected, path.name)

    def test_partial_files_that_no_running_instance_writes_are_removed_at_start(self):
        ended = subprocess.Popen(["true"])
        ended.wait()
        abandoned = [f".harbovane-{ended.pid}-0123456789abcdef.part",
                     f".harbovane-{ended.pid}-fedcba9876543210.part.wkdownload"]
        kept = [f".harbovane-{os.getpid()}-0123456789abcdef.part", "notes.txt"]
        for name in abandoned + kept:
            (self.home.downloads / name).write_bytes(b"partial")
        program = self.start("none")
        harness.wait_until(lambda: sorted(path.name for path in self.downloads()) == sorted(kept),
                           message="the abandoned partial files to go")
        self.assertEqual(program.stop(), 0)

    def test_a_file_behind_the_sites_login_is_saved_as_that_file(self):
        report = (FIXTURE / "files" / "data.bin").read_bytes()

        def private(handler):
            if "session=s1" in handler.headers.get("Cookie", ""):
                return 200, {"Content-Type": "application/pdf"}, report
            return 200, {"Content-Type": "text/html"}, b"<html>please log in</html>"

        self.site.route("/private/report.pdf", private)
        program = self.start("private", env=ENGLISH)
        self.assertEqual(self.site.wait_report("reply"), None)
        self.assertEqual(self.site.wait_report("toast-2"), "Download successful, saved to download directory~")
        request = self.site.wait_request("/private/report.pdf")
        self.assertEqual(request.get("User-Agent"), self.site.wait_report("user-agent"))
        saved = self.downloads()
        self.assertEqual([path.name for path in saved], ["report.pdf"])
        self.assertEqual(saved[0].read_bytes(), report)
        self.assertEqual(program.stop(), 0)

    def test_the_cancel_button_over_the_page_stops_a_slow_download_and_leaves_nothing(self):
        size = 1024 * 1024
        self.site.route("/trickle.bin", lambda handler: (
            200, {"Content-Type": "application/octet-stream", "Content-Length": str(size)},
            paced_body(size, 1024, 0.1)))
        widgets = harness.Widgets()
        self.addCleanup(widgets.close)
        program = self.start("trickle", env={**ENGLISH, **widgets.env()})
        self.site.wait_request("/trickle.bin")
        # The panel over the page lists a download once it has run for a
        # second, with a Cancel button.
        self.x.click_center(widgets.wait(program, "push button", "Cancel"))
        self.assertEqual(self.site.wait_report("toast-2"), CANCELLED)
        self.assertIn("cancelled", self.site.wait_report("reply"))
        self.assertEqual(self.downloads(), [])
        self.assertEqual(program.stop(), 0)

    def test_closing_the_window_keeps_a_download_and_quitting_cancels_it(self):
        short, long = 64 * 1024, 64 * 1024 * 1024
        size = {"value": short}
        self.site.route("/trickle.bin", lambda handler: (
            200, {"Content-Type": "application/octet-stream", "Content-Length": str(size["value"])},
            paced_body(size["value"], 1024, 0.03)))
        program = self.start("trickle", env=ENGLISH)
        window = program.wait_window()
        self.site.wait_request("/trickle.bin")
        self.x.close(window)
        harness.wait_until(lambda: self.x.minimized(window), message="the window to minimise")
        self.assertEqual(self.site.wait_report("toast-2"), "Download successful, saved to download directory~")
        self.assertEqual([path.name for path in self.downloads()], ["trickle.bin"])

        self.assertEqual(program.stop(), 0)

        size["value"] = long
        self.site.clear()
        program = self.start("trickle", env=ENGLISH)
        self.site.wait_request("/trickle.bin")
        self.assertEqual(program.stop(), 0)
        # Nothing of the cut-off second download is left, not even hidden.
        self.assertEqual([path.name for path in self.downloads()], ["trickle.bin"])

    def test_downloads_of_every_kind_stop_at_the_reserve_of_a_small_disk(self):
        downloads = self.home.downloads
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", str(downloads)],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs: {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", "-l", str(downloads)], check=False)
        size = 64 * 1024 * 1024
        endless = (200, {"Content-Type": "application/octet-stream", "Content-Length": str(size),
                         "Content-Disposition": 'attachment; filename="endless.bin"'},
                   paced_body(size, 64 * 1024, 0.002))
        self.site.route("/endless.bin", lambda handler: endless)
        self.site.route("/export", lambda handler: endless)
        for action in ("endless", "attachment"):
            with self.subTest(action=action):
                self.site.clear()
                program = self.start(action, env=ENGLISH)
                self.assertEqual(self.site.wait_report("toast-2", timeout=60), DISK_FULL)
                harness.wait_until(lambda: not os.listdir(downloads), message="the partial file to go")
                free = os.statvfs(downloads)
                self.assertLess((free.f_blocks - free.f_bfree) * free.f_frsize, 1024 * 1024)
                self.assertEqual(program.stop(), 0)

    def test_files_made_by_a_script_are_saved_once_byte_for_byte(self):
        for action, size in (("blob-200m", 200 * 1024 * 1024), ("data-20m", 20000000)):
            with self.subTest(action):
                self.site.clear()
                program = self.start(action, env={"LANG": "C.UTF-8"})
                self.site.wait_report("clicked")
                self.saved_once(program, "big.bin", size)
                for path in self.downloads():
                    path.unlink()

    def test_a_blob_revoked_right_after_the_click_is_saved(self):
        program = self.start("revoked-after-click", env={"LANG": "C.UTF-8"})
        self.saved_once(program, "revoked.bin", 1024 * 1024)

    def test_bytes_a_page_sends_itself_are_saved(self):
        program = self.start("binary", env={"LANG": "C.UTF-8"})
        self.assertEqual(self.site.wait_report("reply"), None)
        self.assertEqual((self.site.wait_report("toast-1"), self.site.wait_report("toast-2")), (STARTED, SAVED))
        self.assertEqual(program.stop(), 0)
        self.assertEqual([path.name for path in self.downloads()], ["bytes.bin"])
        self.assertEqual(self.downloads()[0].read_bytes(), bytes([0, 1, 2, 255]))

    def test_bad_addresses_fail_and_bad_names_become_sound_ones(self):
        program = self.start("bad", env={"LANG": "C.UTF-8"})
        outcomes = self.site.wait_report("bad", timeout=180)
        # Addresses with nothing to save fail; the names are made safe.
        self.assertEqual(outcomes, [FAILED] * 4 + [SAVED] * 5)
        self.assertEqual(program.stop(), 0)
        names = sorted(path.name for path in self.downloads())
        self.assertEqual(len(names), 5, names)
        for name in names:
            with self.subTest(name=name):
                self.assertNotIn(name, ("", ".", ".."))
                self.assertFalse(name.startswith("."))
                self.assertLessEqual(len(name.encode()), 255)
                self.assertEqual((self.home.downloads / name).read_bytes(), b"named by the page\n")
        self.assertIn("path.txt", names)
        self.assertTrue(any(name.startswith("nnn") and name.endswith(".txt") for name in names), names)

    def test_a_copy_without_its_http_module_fails_downloads_saying_so_and_runs_on(self):
        if Path("/usr/lib/harbovane/modules").is_dir():
            self.skipTest("the package is installed on this machine: its module serves every copy")
        built = Path(harness.program_path())
        work = Path(tempfile.mkdtemp(prefix="harbovane-without-module-"))
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        copy = work / "bin" / built.name
        copy.parent.mkdir()
        shutil.copy2(built, copy)
        (copy.parent / "web-extensions").symlink_to(built.parent / "web-extensions")
        self.site.route("/", lambda handler: (302, {"Location": "/index.html?invoke"}, b""))
        program = harness.Program(self.display, str(copy), self.program_env(ENGLISH), self.home.path)
        self._programs.append(program)
        program.wait_window()
        reply = self.site.wait_report("reply")
        self.assertIsNotNone(reply, "the download succeeded")
        self.assertIn("http-client.so", reply)
        self.assertIn(str(copy.parent / "modules"), reply)
        self.assertEqual((self.site.wait_report("toast-1"), self.site.wait_report("toast-2")), (STARTED, FAILED))
        self.assertEqual(self.downloads(), [])
        self.assertEqual(self.site.wait_report("loaded"), "object")
        self.assertEqual(program.stop(), 0)
        self.assertEqual(program.stderr().count("http-client.so is in none of the folders"), 1, program.stderr())


if __name__ == "__main__":
    harness.main()
