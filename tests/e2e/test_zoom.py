"""The page zoom is the web view's own: after the zoom keys, what the pointer
hits and where a dragged element lands agree with what is drawn, and each
site keeps its own zoom through restarts and beside other sites.

The fixture page (fixtures/zoom) reports through zoom_probe.js, under keys
that start with the document's host; input is real X key and mouse events."""

import harness

SITE = "localhost:18081"
OTHER = "127.0.0.1:18082"
BOX = "srgb(200,40,40)"
NODE = "srgb(40,40,200)"


def drawn(css_x, css_y, zoom):
    """Where a point of the page (CSS pixels, the page unscrolled) is drawn in the window at `zoom`."""
    return round(css_x * zoom), round(css_y * zoom)


class ZoomTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "zoom"

    def start(self, query="", page="index.html"):
        """Starts the program on a fixture page and waits for it to load."""
        self.site.route("/", lambda handler: (302, {"Location": f"/{page}{query}"}, b""))
        program = self.start_program()
        window = program.wait_window()
        loaded = self.site.wait_report(f"{SITE} loaded-1")
        return program, window, loaded

    def restart(self, program, query=""):
        self.assertEqual(program.stop(), 0)
        self.site.clear()
        return self.start(query)

    def reports(self, host, kind):
        """The reports of `kind` from `host` since the reports were cleared, in their order."""
        numbered = {}
        for key, value in list(self.site.reports.items()):
            name, _, number = key.rpartition("-")
            if name == f"{host} {kind}" and number.isdigit():
                numbered[int(number)] = value
        return [numbered[number] for number in sorted(numbered)]

    def latest(self, host, kind):
        """The last report of `kind` from `host` since the reports were cleared, or None."""
        reports = self.reports(host, kind)
        return reports[-1] if reports else None

    def wait_shown(self, zoom, host=SITE):
        harness.wait_until(lambda: self.latest(host, "shown") == zoom, message=f"the page of {host} shown at {zoom}")

    def zoom_key(self, window, key, host, number, stored, shown_by=""):
        """Ctrl with `key`, released first as people do: the key release `number` in the document of `host`
        finds `stored` kept, and the top document of `shown_by` (`host` unless given; None: none) shows it."""
        self.x.activate(window)
        self.display.run("xdotool", "keydown", "ctrl", "key", key, "keyup", "ctrl")
        self.assertEqual(self.site.wait_report(f"{host} keyup-{number}")["stored"], stored)
        if shown_by is not None:
            self.wait_shown(stored, shown_by or host)

    def test_zoom_keys_step_within_their_bounds_and_the_zoom_stays_through_a_reload(self):
        program, window, _ = self.start()
        steps = [("equal", "110%"), ("equal", "120%"), ("minus", "110%"), ("plus", "120%"), ("0", "100%")]
        steps += [("minus", f"{percent}%") for percent in (90, 80, 70, 60, 50, 40, 30, 30)]
        for number, (key, zoom) in enumerate(steps, start=1):
            with self.subTest(step=number, key=key):
                self.zoom_key(window, key, SITE, number, zoom)

        # Without the command modifier a key is typed, not a shortcut.
        self.x.key(window, "equal")
        self.assertEqual(self.site.wait_report(f"{SITE} keyup-{len(steps) + 1}")["stored"], "30%")

        self.site.clear()
        self.x.activate(window)
        self.display.run("xdotool", "keydown", "ctrl", "key", "r", "keyup", "ctrl")
        self.assertEqual(self.site.wait_report(f"{SITE} loaded-1"), {"stored": "30%", "rootZoom": ""})
        self.wait_shown("30%")
        self.assertEqual(program.stop(), 0)

    def test_clicks_and_drags_meet_what_is_drawn_and_the_zoom_survives_a_restart(self):
        program, window, loaded = self.start()
        self.assertEqual(loaded, {"stored": None, "rootZoom": ""})
        self.wait_shown("100%")
        self.zoom_key(window, "equal", SITE, 1, "110%")
        self.zoom_key(window, "equal", SITE, 2, "120%")

        # The box (300, 200; 120 x 80) is drawn from its page position times
        # the zoom, where the click hits it at its centre.
        centre = drawn(360, 240, 1.2)
        self.assertEqual(self.x.pixel(window, *centre), BOX)
        self.x.click(window, *centre)
        click = self.site.wait_report(f"{SITE} click-1")
        self.assertEqual(click["target"], "box")
        self.assertAlmostEqual(click["x"], 360, delta=1)
        self.assertAlmostEqual(click["y"], 240, delta=1)

        # The node (600, 300; 80 x 80) dragged by 240 x 120 pixels on the
        # screen moves 200 x 100 in the page, and is drawn under the pointer.
        start = drawn(640, 340, 1.2)
        self.x.activate(window)
        self.x.move(window, *start)
        self.display.run("xdotool", "mousedown", "1")
        for _ in range(4):
            self.display.run("xdotool", "mousemove_relative", "--", "60", "30")
        self.display.run("xdotool", "mouseup", "1")
        dropped = self.site.wait_report(f"{SITE} dropped-1")
        self.assertAlmostEqual(dropped["left"], 800, delta=1)
        self.assertAlmostEqual(dropped["top"], 400, delta=1)
        end = (start[0] + 240, start[1] + 120)
        harness.wait_until(lambda: self.x.pixel(window, *end) == NODE, message="the node drawn under the pointer")

        program, window, loaded = self.restart(program)
        self.assertEqual(loaded, {"stored": "120%", "rootZoom": ""})
        self.wait_shown("120%")
        self.assertEqual(program.stop(), 0)

    def test_a_zoom_the_site_kept_shows_on_load_and_ctrl_0_resets_it(self):
        # The site keeps "120%" under the key itself, as earlier runs left it.
        program, window, loaded = self.start("?store=120%25")
        program, window, loaded = self.restart(program)
        self.assertEqual(loaded["stored"], "120%")
        self.wait_shown("120%")
        self.zoom_key(window, "0", SITE, 1, "100%")
        program, window, loaded = self.restart(program)
        self.assertEqual(loaded["stored"], "100%")
        self.wait_shown("100%")
        self.assertEqual(program.stop(), 0)

    def test_a_site_of_another_origin_keeps_its_own_zoom(self):
        program, window, _ = self.start()
        self.zoom_key(window, "equal", SITE, 1, "110%")
        self.zoom_key(window, "equal", SITE, 2, "120%")
        # The link to the other site (20, 20; 160 x 40), drawn at 120 %.
        self.x.click(window, *drawn(100, 40, 1.2))
        self.assertEqual(self.site.wait_report(f"{OTHER} loaded-1")["stored"], None)
        self.wait_shown("100%", OTHER)
        self.zoom_key(window, "equal", OTHER, 1, "110%")

        # Back and forward (the page scripts' Ctrl+[ and Ctrl+]): each page
        # shows its own site's zoom again.
        self.site.clear()
        self.x.activate(window)
        self.display.run("xdotool", "keydown", "ctrl", "key", "bracketleft", "keyup", "ctrl")
        self.wait_shown("120%", SITE)
        self.site.clear()
        self.display.run("xdotool", "keydown", "ctrl", "key", "bracketright", "keyup", "ctrl")
        self.wait_shown("110%", OTHER)
        self.assertEqual(program.stop(), 0)


    def test_the_zoom_is_the_top_documents_also_from_a_frame_of_its_site(self):
        program, window, _ = self.start(page="framed.html")
        self.assertEqual(self.site.wait_report(f"{OTHER} frame loaded-1")["stored"], "150%")
        self.site.wait_report(f"{SITE} frame loaded-1")
        # A frame of the top's site keeps the top's value: the window shows it.
        self.x.click(window, *drawn(250, 200, 1.0))
        self.zoom_key(window, "equal", f"{SITE} frame", 1, "110%", shown_by=SITE)
        # A frame of another site keeps its own value, which the window does not show.
        self.x.click(window, *drawn(650, 200, 1.1))
        self.zoom_key(window, "equal", f"{OTHER} frame", 1, "160%", shown_by=None)
        self.x.click(window, *drawn(250, 200, 1.1))
        self.zoom_key(window, "equal", f"{SITE} frame", 2, "120%", shown_by=SITE)
        self.assertEqual(self.reports(SITE, "shown"), ["100%", "110%", "120%"])
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
