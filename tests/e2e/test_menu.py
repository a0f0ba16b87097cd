"""The application menu in the real program: a build with the menu switched on
shows a menu bar above the page and answers its accelerators; the built-in
build has none."""

import harness


class MenuTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "menu"

    def start(self, name=None):
        program = self.start_program(name)
        window = program.wait_window()
        return program, window, self.site.wait_report("loaded")

    def test_menu_bar_sits_above_the_page_only_when_switched_on(self):
        program, window, plain = self.start()
        self.assertEqual(plain["innerHeight"], self.x.geometry(window)[3])
        self.assertEqual(program.stop(), 0)

        self.site.clear()
        program, window, with_menu = self.start("harbovane_e2e_menu")
        self.assertLess(with_menu["innerHeight"], self.x.geometry(window)[3])
        self.assertEqual(program.stop(), 0)

    def test_close_window_accelerator_minimises_and_quit_ends_in_order(self):
        program, window, _ = self.start("harbovane_e2e_menu")
        self.x.key(window, "ctrl+w")
        harness.wait_until(lambda: self.x.minimized(window), message="the window to be minimised")
        self.assertTrue(program.running())

        self.x.activate(window)
        harness.wait_until(lambda: not self.x.minimized(window), message="the window to be restored")
        self.x.key(window, "ctrl+q")
        self.assertEqual(program.wait_exit(), 0)
        # The orderly exit saved the window state.
        self.assertTrue((self.home.config / "com.lumo.3fa9c2" / ".window-state").exists())


if __name__ == "__main__":
    harness.main()
