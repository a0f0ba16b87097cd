"""No page can exhaust the program or keep it from quitting: floods of what a
page may make the window handle (zoom reports, title changes, bridge calls)
and of the settings portal's signals keep the program's own process small,
and SIGTERM ends it within a second all the same.

Each flood runs for 15 s while the program's memory is sampled; the launcher's
signals are counted on a private session bus (dbus-monitor)."""

import os
import signal
import subprocess
import time
from pathlib import Path

import harness
from test_desktop_session import DEBIAN_PYTHON, ENTRY_URI, DesktopBus

FLOOD_SECONDS = 15
# What the program's own process may grow to under a flood.
MOST_MEMORY = 400 * 1024 * 1024
OTHER_PAGE = f"{harness.SECOND_URL}index.html"


def resident(pid):
    """The resident memory of process `pid`, in bytes."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) * 1024
    raise AssertionError(f"no VmRSS for process {pid}")


class FloodTest(harness.E2ETestCase):
    site_root = harness.FIXTURES / "floods"

    def setUp(self):
        super().setUp()
        self.bus = DesktopBus()
        self.addCleanup(self.bus.close)

    def start(self, query):
        """Starts the program on the flood page with `query` and waits for the flood to begin."""
        self.site.route("/", lambda handler: (302, {"Location": f"/index.html?{query}"}, b""))
        program = self.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        program.wait_window()
        return program, self.site.wait_report("flooding")

    def endure(self, program):
        """Samples the program's memory through the flood's 15 s, then sends SIGTERM: asserts that the
        program stayed small and ended within a second."""
        largest = 0
        deadline = time.monotonic() + FLOOD_SECONDS
        while time.monotonic() < deadline:
            self.assertTrue(program.running(), program.stderr())
            largest = max(largest, resident(program.pid))
            time.sleep(0.2)
        program.process.send_signal(signal.SIGTERM)
        try:
            status = program.process.wait(timeout=1)
        except subprocess.TimeoutExpired:
            status = "still running a second after SIGTERM"
        self.assertEqual((largest < MOST_MEMORY, status), (True, 0),
                         f"the program grew to {largest >> 20} MiB; after SIGTERM: {status}")

    def test_a_zoom_flood_of_a_huge_stored_value_on_the_sites_page_and_another_hosts(self):
        for query, host in (("zoom", f"localhost:{harness.SITE_PORT}"),
                            (f"to={OTHER_PAGE}?zoom", f"127.0.0.1:{harness.SECOND_PORT}")):
            with self.subTest(host=host):
                self.site.clear()
                program, flooding = self.start(query)
                try:
                    self.assertEqual(flooding, host)
                    self.endure(program)
                finally:
                    program.kill()

    def test_a_title_flood_keeps_the_program_small_and_quitting(self):
        program, _ = self.start(f"title={FLOOD_SECONDS * 2}")
        self.endure(program)

    def test_a_title_flood_reaches_the_launcher_a_few_times_a_second_and_its_last_count_always(self):
        program, _ = self.start(f"title={FLOOD_SECONDS}")
        self.site.wait_report("title-done", timeout=FLOOD_SECONDS + harness.DEFAULT_TIMEOUT)
        harness.wait_until(lambda: self.bus.updates()[-1:] == [(ENTRY_URI, 7, True)],
                           message="the last count on the launcher")
        self.assertLessEqual(len(self.bus.updates()), 5 * (FLOOD_SECONDS + 2))
        harness.wait_until(lambda: self.x.name(program.window) == "(7) Done", message="the last title")
        self.assertEqual(program.stop(), 0)

    def test_a_flood_of_bridge_calls_is_answered_and_the_program_stays_small(self):
        program, _ = self.start("bridge")
        self.assertGreater(self.site.wait_report("bridge-answered"), 0)
        self.endure(program)

    def test_a_settings_portal_flood(self):
        flood = subprocess.Popen([DEBIAN_PYTHON, str(Path(__file__).with_name("portal_flood.py"))],
                                 env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus.address),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(flood.wait)
        self.addCleanup(flood.terminate)
        self.assertEqual(flood.stdout.readline().strip(), "owned")
        program, _ = self.start("")
        self.endure(program)


if __name__ == "__main__":
    harness.main()
