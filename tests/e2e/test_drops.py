"""Files dropped on a page: a file dragged from another program (a GTK drag
source offering text/uri-list, as file managers do) reaches the page's drop
zone as a file with its bytes; a drag the page made itself, naming a file,
brings no file."""

import subprocess
import time

import harness

# Every byte value, so that nothing on the way may take them for text.
FILE_BYTES = bytes(range(256)) + b"the attachment\n"


class FileDropTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "drops"

    def drag(self, start, end):
        """Presses the first button at `start` and releases it at `end` (root coordinates), moving in steps
        as a hand does: a drag begins only once the pointer has moved."""
        self.display.run("xdotool", "mousemove", "--sync", *map(str, start))
        self.display.run("xdotool", "mousedown", "1")
        for step in range(1, 21):
            x = start[0] + (end[0] - start[0]) * step // 20
            y = start[1] + (end[1] - start[1]) * step // 20
            self.display.run("xdotool", "mousemove", "--sync", str(x), str(y))
            time.sleep(0.05)  # the drag's protocol runs between the steps
        self.display.run("xdotool", "mouseup", "1")

    def centre(self, window):
        x, y, width, height = self.x.geometry(window)
        return x + width // 2, y + height // 2

    def start(self, named=""):
        """The program on the attachment page, whose own drag names `named`; its window."""
        self.site.route("/named", lambda handler: (200, {"Content-Type": "text/plain"}, named.encode()))
        program = self.start_program()
        main = program.wait_window()
        self.site.wait_report("loaded")
        return program, main

    def test_a_file_dragged_from_another_program_arrives_as_a_file(self):
        attachment = self.home.path / "report.bin"
        attachment.write_bytes(FILE_BYTES)
        program, main = self.start()
        source = subprocess.Popen(["/usr/bin/python3", str(harness.HERE / "drag_source.py"), attachment.as_uri()],
                                  env=self.display.env)
        self.addCleanup(source.wait)
        self.addCleanup(source.terminate)
        window = harness.wait_until(lambda: self.display.run("xdotool", "search", "--onlyvisible", "--name",
                                                             "^drag source$", check=False).split(),
                                    message="the drag source's window")[0]
        # Onto the main window, and onto a window the page opened (whose page posts to its opener's handler).
        self.x.click(main, 60, 110)
        opened = harness.wait_until(lambda: next((w for w in self.display.run(
            "xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False).split() if w != main),
            None), message="the opened window")
        self.site.wait_report("loaded?opened")
        main_x, main_y, _, main_height = self.x.geometry(main)
        # The main window's corner, which the opened window (centred on it) leaves free.
        for point, report in (((main_x + 100, main_y + main_height - 100), "drop-1"),
                              (self.centre(opened), "drop?opened-1")):
            with self.subTest(report):
                self.drag(self.centre(window), point)
                drop = self.site.wait_report(report)
                self.assertEqual(drop["items"], ["file"])
                self.assertEqual([(file["name"], file["type"], bytes(file["bytes"])) for file in drop["files"]],
                                 [("report.bin", "application/octet-stream", FILE_BYTES)])
        self.assertEqual(program.stop(), 0)

    def test_a_drag_the_page_made_naming_a_file_brings_none(self):
        secret = self.home.path / "secret.txt"
        secret.write_bytes(b"not for the page\n")
        program, main = self.start(secret.as_uri())
        x, y, _, _ = self.x.geometry(main)
        self.drag((x + 80, y + 50), self.centre(main))
        self.assertEqual(self.site.wait_report("drop-1"), {"files": [], "items": []})
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
