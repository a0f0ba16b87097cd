#!/usr/bin/env python3
"""Warm launch against cold start, measured in the same run: the time from
starting a second process of the program to the first instance's window being
active again (de-minimised and focused), against the time from starting the
first process to its start page's load event. Each run has a fresh home and a
private session bus on one Xvfb display, as the window tests have.

    scripts/build && bench/warm_launch.py [--runs 10] [--build build]

The program measured is the window tests' variant (start address
http://localhost:18081/), so the page comes from the same loopback site.
"""

import argparse
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402


def active_window(display):
    return display.run("xdotool", "getactivewindow", check=False).strip()


def minimized(display, window):
    return "window state: Iconic" in display.run("xprop", "-id", window, "WM_STATE")


def measure_once(display, site, program_path):
    """(cold start seconds, warm launch seconds, seconds until the second process ended)."""
    home = harness.Home()
    bus = harness.SessionBus()
    env = harness.program_env(display, home, {"DBUS_SESSION_BUS_ADDRESS": bus.address})
    site.clear()
    first = second = None
    try:
        started = time.monotonic()
        first = harness.Program(display, program_path, env, home.path)
        site.wait_report("loaded", timeout=60)
        cold = time.monotonic() - started
        window = first.wait_window()
        display.run("xdotool", "windowminimize", "--sync", window)
        harness.wait_until(lambda: minimized(display, window), message="the window to be minimised")

        started = time.monotonic()
        second = harness.Program(display, program_path, env, home.path)
        harness.wait_until(lambda: active_window(display) == window and not minimized(display, window),
                           timeout=30, interval=0.005, message="the first window to be active")
        warm = time.monotonic() - started
        status = second.wait_exit(timeout=30)
        ended = time.monotonic() - started
        if status != 0:
            raise RuntimeError(f"the second launch ended with status {status}: {second.stderr()}")
        return cold, warm, ended
    finally:
        for program in (second, first):
            if program:
                program.stop()
                program.close()
        bus.close()
        home.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    program_path = str(options.build / "tests" / "e2e" / "harbovane_e2e")
    with harness.session(harness.FIXTURES / "basic") as (display, site):
        measure_once(display, site, program_path)  # warm the file cache
        samples = [measure_once(display, site, program_path) for _ in range(options.runs)]
        cold = statistics.median(s[0] for s in samples) * 1000
        warm = statistics.median(s[1] for s in samples) * 1000
        ended = statistics.median(s[2] for s in samples) * 1000
        print(f"cold start (to the load event):         median {cold:7.1f} ms "
              f"(min {min(s[0] for s in samples) * 1000:.1f}, max {max(s[0] for s in samples) * 1000:.1f})")
        print(f"warm launch (to the window being active): median {warm:7.1f} ms "
              f"(min {min(s[1] for s in samples) * 1000:.1f}, max {max(s[1] for s in samples) * 1000:.1f})")
        print(f"second process ended after:             median {ended:7.1f} ms")
        print(f"warm / cold: {warm / cold:.2f}   ({len(samples)} runs)", flush=True)


if __name__ == "__main__":
    main()
