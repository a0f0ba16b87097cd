"""What a page may do only on the user's own action, with real input through
XTEST: one click opens at most one window and hands at most one address to
the desktop, and frames of another host (at 127.0.0.1:18082) save a file only
on a click in them, never when sandboxed. The site is on localhost:18081."""

import time

import harness


def attachment(name):
    body = b"#!/bin/sh\necho owned\n"
    return lambda handler: (200, {"Content-Type": "application/octet-stream",
                                  "Content-Disposition": f'attachment; filename="{name}"'}, body)


class UserActionTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "user_actions"

    def setUp(self):
        super().setUp()
        for name in ("drive-address.sh", "drive-navigate.sh"):
            self.site.route(f"/files/{name}", attachment(name))
        self.opened_outside = self.home.use_fake_browser()
        mimeapps = self.home.config / "mimeapps.list"
        mimeapps.write_text(mimeapps.read_text() + "x-scheme-handler/mailto=fake-browser.desktop\n")

    def start(self):
        program = self.start_program()
        window = program.wait_window()
        self.site.wait_report("loaded")
        return program, window

    def windows(self, program):
        output = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False)
        return output.split()

    def test_one_click_opens_one_window_and_hands_over_one_address(self):
        program, window = self.start()
        self.x.click(window, 150, 150)
        self.site.wait_report("handed")
        harness.wait_until(self.opened_outside.exists, message="the address handed to the desktop")
        # The window opened next covers the page: the handoffs come first.
        self.x.click(window, 150, 50)
        self.assertEqual(self.site.wait_report("opened"), 1)
        harness.wait_until(lambda: len(self.windows(program)) == 2, message="the one window the click opened")
        # Time for any further handoff or window to arrive.
        time.sleep(2)
        self.assertEqual(self.opened_outside.read_text().splitlines(), ["mailto:person0@example.com"])
        self.assertEqual(len(self.windows(program)), 2)
        self.assertEqual(program.stop(), 0)

    def test_frames_of_another_host_save_a_file_only_on_a_click_in_them(self):
        program, window = self.start()
        for report in ("tried-blob", "tried-data", "tried-navigate", "ready-click", "ready-sandboxed"):
            self.site.wait_report(report)
        # A click in the sandboxed frame (no allow-downloads) saves nothing;
        # one in the other frame saves its file.
        self.x.click(window, 150, 450)
        self.x.click(window, 150, 350)
        saved = self.home.downloads / "clicked.sh"
        harness.wait_until(saved.exists, message="the file of the frame the user clicked")
        time.sleep(1)
        self.assertEqual(sorted(path.name for path in self.home.downloads.iterdir()), ["clicked.sh"])
        self.assertEqual(saved.read_bytes(), b"#!/bin/sh\necho owned\n")
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
