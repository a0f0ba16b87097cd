"""Getting back from another host's page: sign-in pop-ups navigate the main
window, so users land on pages without the bridge, an address bar or a menu.
The window's own keys and mouse buttons, and the page scripts' shortcuts,
move through the history there too."""

import harness

# Each page reports how often it was shown in this tab, under "<name>-<count>";
# the site's page sends the window to the other host the first time.
PAGE = """<!doctype html>
<meta charset="utf-8">
<script src="http://localhost:18081/harness/report.js"></script>
<script>
  addEventListener('pageshow', () => {
    const count = Number(sessionStorage.getItem('shown') || 0) + 1;
    sessionStorage.setItem('shown', String(count));
    report(`NAME-${count}`, typeof window.lumoBridge).then(() => {
      if ('NAME' === 'home' && count === 1) location.href = 'http://127.0.0.1:18082/away';
    });
  });
</script>
<p>NAME</p>
"""


def page(name):
    return lambda handler: (200, {"Content-Type": "text/html; charset=utf-8"},
                            PAGE.replace("NAME", name).encode())


class NavigationTest(harness.E2ETestCase):
    def test_back_and_forward_on_another_hosts_page(self):
        self.site.route("/", page("home"))
        self.site.route("/away", page("away"))
        program = self.start_program()
        window = program.wait_window()
        self.assertEqual(self.site.wait_report("home-1"), "object")
        self.assertEqual(self.site.wait_report("away-1"), "undefined")

        self.x.key(window, "alt+Left")
        self.site.wait_report("home-2")
        self.x.key(window, "alt+Right")
        self.site.wait_report("away-2")
        width, height = self.x.geometry(window)[2:]
        self.x.click(window, width // 2, height // 2, button=8)
        self.site.wait_report("home-3")
        self.x.click(window, width // 2, height // 2, button=9)
        self.site.wait_report("away-3")
        # The page scripts' shortcut, without a bridge on this page; the key
        # goes up before Ctrl, as people type it.
        self.x.activate(window)
        self.display.run("xdotool", "keydown", "ctrl", "key", "bracketleft", "keyup", "ctrl")
        self.site.wait_report("home-4")
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    harness.main()
