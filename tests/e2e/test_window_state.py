"""The window's size, place and state are saved in ".window-state" at exit and
restored at the next start."""

import os
import struct

import harness

STATE = struct.Struct("<ddiiBBBB")  # width, height, x, y, maximized, visible, decorated, fullscreen
CONFIGURED_SIZE = (1200, 780)


def encode(table):
    data = struct.pack("<Q", len(table))
    for label, record in table.items():
        label = label.encode()
        data += struct.pack("<Q", len(label)) + label + STATE.pack(*record)
    return data


def decode(data):
    (count,) = struct.unpack_from("<Q", data)
    offset, table = 8, {}
    for _ in range(count):
        (length,) = struct.unpack_from("<Q", data, offset)
        label = data[offset + 8:offset + 8 + length].decode()
        table[label] = STATE.unpack_from(data, offset + 8 + length)
        offset += 8 + length + STATE.size
    return table


class WindowStateTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "window_state"

    def state_file(self):
        return self.home.config / "com.lumo.3fa9c2" / ".window-state"

    def start(self):
        self.site.clear()
        program = self.start_program()
        window = program.wait_window()
        self.site.wait_report("loaded")
        return program, window

    def wait_geometry(self, window, geometry):
        harness.wait_until(lambda: self.x.geometry(window) == geometry, message=f"the window at {geometry}")

    def move_and_resize(self, window, x, y, width, height):
        """Moves the window's frame to (x, y) and its content to width x height, and
        waits for the page to see the new size (so the program has taken both)."""
        self.display.run("xdotool", "windowmove", "--sync", window, str(x), str(y))
        self.display.run("xdotool", "windowsize", "--sync", window, str(width), str(height))
        self.site.wait_report(f"resized-{width}x{height}")
        return self.x.geometry(window)

    def maximize(self, window, on=True):
        self.display.run("wmctrl", "-i", "-r", window, "-b", ("add" if on else "remove") +
                         ",maximized_vert,maximized_horz")
        harness.wait_until(lambda: self.maximized(window) == on, message="the window's maximized state")
        width, height = self.x.geometry(window)[2:]
        self.site.wait_report(f"resized-{width}x{height}")

    def close_to_minimized(self, window, geometry):
        """Closes the window, which minimises it, and waits for openbox's
        iconify animation to put the window back where it was."""
        self.x.close(window)
        harness.wait_until(lambda: self.x.minimized(window), message="the window to be minimised")
        self.wait_geometry(window, geometry)

    def maximized(self, window):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= self.x.net_wm_state(window)

    def test_exit_saves_the_window_and_the_next_start_restores_it(self):
        self.assertFalse(self.state_file().exists())
        program, window = self.start()
        self.assertEqual(self.x.geometry(window)[2:], CONFIGURED_SIZE)
        geometry = self.move_and_resize(window, 300, 200, 900, 650)
        self.assertEqual(program.stop(), 0)
        self.assertEqual(self.state_file().read_bytes(), encode({"lumo": (900.0, 650.0, 300, 200, 0, 1, 1, 0)}))
        self.assertEqual(len(self.state_file().read_bytes()), 48)

        program, window = self.start()
        self.wait_geometry(window, geometry)
        self.assertEqual(program.stop(), 0)
        self.assertEqual(decode(self.state_file().read_bytes()), {"lumo": (900.0, 650.0, 300, 200, 0, 1, 1, 0)})

    def test_close_request_records_the_window_that_exit_saves_again(self):
        program, window = self.start()
        geometry = self.move_and_resize(window, 250, 150, 1000, 700)
        self.close_to_minimized(window, geometry)
        self.assertEqual(program.stop(), 0)
        self.assertEqual(decode(self.state_file().read_bytes())["lumo"][:4], (1000.0, 700.0, 250, 150))

    def test_maximized_at_exit_restarts_maximized_over_the_last_size_and_place(self):
        program, window = self.start()
        geometry = self.move_and_resize(window, 300, 200, 900, 650)
        # Only a close request or the exit records the window: close it (it is
        # minimised), bring it back and maximize it.
        self.close_to_minimized(window, geometry)
        self.x.activate(window)
        self.maximize(window)
        self.assertEqual(program.stop(), 0)
        self.assertEqual(decode(self.state_file().read_bytes()), {"lumo": (900.0, 650.0, 300, 200, 1, 1, 1, 0)})

        program, window = self.start()
        harness.wait_until(lambda: self.maximized(window), message="the window to start maximized")
        self.maximize(window, on=False)
        self.wait_geometry(window, geometry)
        self.assertEqual(program.stop(), 0)

    def test_invalid_file_is_ignored_and_replaced_at_exit(self):
        saved = encode({"lumo": (900.0, 650.0, 300, 200, 0, 1, 1, 0)})
        cases = {
            "boolean byte 2": saved[:-1] + b"\x02",
            "truncated entry": saved[:-3],
            "label not UTF-8": saved.replace(b"lumo", b"lu\xffo"),
            "count past the data": struct.pack("<Q", 2) + saved[8:],
        }
        for name, data in cases.items():
            with self.subTest(name):
                self.state_file().parent.mkdir(parents=True, exist_ok=True)
                self.state_file().write_bytes(data)
                program, window = self.start()
                self.assertEqual(self.x.geometry(window)[2:], CONFIGURED_SIZE)
                self.assertEqual(program.stop(), 0)
                table = decode(self.state_file().read_bytes())
                self.assertEqual(list(table), ["lumo"])
                self.assertEqual(table["lumo"][:2], (1200.0, 780.0))

    def test_a_file_that_is_no_small_regular_file_is_ignored(self):
        saved = encode({"lumo": (900.0, 650.0, 300, 200, 0, 1, 1, 0)})

        def sparse(path):
            path.write_bytes(saved)
            os.truncate(path, 1 << 30)

        cases = {
            "fifo": os.mkfifo,
            "link to /dev/zero": lambda path: path.symlink_to("/dev/zero"),
            "1 GB sparse file": sparse,
        }
        for name, make in cases.items():
            with self.subTest(name):
                self.state_file().parent.mkdir(parents=True, exist_ok=True)
                make(self.state_file())
                program, window = self.start()
                self.assertEqual(self.x.geometry(window)[2:], CONFIGURED_SIZE)
                self.assertEqual(program.stop(), 0)
                self.state_file().unlink()

    def test_other_labels_and_trailing_bytes(self):
        other = (640.0, 480.0, -300, 20, 1, 0, 0, 1)
        self.state_file().parent.mkdir(parents=True)
        self.state_file().write_bytes(
            encode({"other": other, "lumo": (900.0, 650.0, 300, 200, 0, 1, 1, 0)}) + b"ignored \x02 bytes")
        program, window = self.start()
        self.wait_geometry(window, self.x.geometry(window)[:2] + (900, 650))
        self.assertEqual(program.stop(), 0)
        self.assertEqual(decode(self.state_file().read_bytes()),
                         {"other": other, "lumo": (900.0, 650.0, 300, 200, 0, 1, 1, 0)})


if __name__ == "__main__":
    harness.main()
