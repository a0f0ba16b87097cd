"""Saving files in the real program: commands invoked from the site, a
response the web view cannot show, files a page script makes (blobs and data
URIs, saved through the web view's own download), and bad addresses and names.
Each action gives exactly one file in Downloads, or a failure and none."""

import harness

FIXTURE = harness.FIXTURES / "downloads"
STARTED = "Start downloading~"
SAVED = "Download successful, saved to download directory~"
FAILED = "Download failed, please check your network connection~"
STARTED_ZH = "开始下载中~"
SAVED_ZH = "下载成功，已保存到下载目录~"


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

if __name__ == "__main__":
    harness.main()
