#!/usr/bin/env python3
"""Start-up time: from starting the process to the start page's load event,
for harbovane and for the smallest WebKitGTK program, each run with a fresh
home on its own Xvfb display, as the window tests run them.

    scripts/build && bench/startup.py [--runs 10] [--build build]

The program measured is the window tests' variant (start address
http://localhost:18081/), so the page comes from the same loopback site.
"""

import argparse
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402


def measure(display, site, command, runs):
    seconds = []
    for run in range(runs):
        home = harness.Home()
        env = dict(display.env, **home.env(), DBUS_SESSION_BUS_ADDRESS="disabled:", NO_AT_BRIDGE="1",
                   WEBKIT_DISABLE_COMPOSITING_MODE="1")
        site.clear()
        started = time.monotonic()
        program = harness.Program(display, command[0], env, home.path, args=command[1:])
        try:
            site.wait_report("loaded", timeout=60)
            seconds.append(time.monotonic() - started)
        finally:
            program.stop()
            program.close()
            home.remove()
    return seconds


def describe(name, seconds):
    ms = [value * 1000 for value in seconds]
    spread = statistics.stdev(ms) if len(ms) > 1 else 0.0
    print(f"{name:>18}: mean {statistics.mean(ms):7.1f} ms ± {spread:5.1f}   median {statistics.median(ms):7.1f}"
          f"   min {min(ms):7.1f}   max {max(ms):7.1f}   ({len(ms)} runs)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    programs = {
        "harbovane": [str(options.build / "tests" / "e2e" / "harbovane_e2e")],
        "WebKitGTK baseline": [str(options.build / "bench" / "webview_baseline"), harness.SITE_URL],
    }
    display = harness.Display()
    site = harness.Site(harness.FIXTURES / "basic")
    try:
        for name, command in programs.items():
            measure(display, site, command, 1)  # warm the file cache
            describe(name, measure(display, site, command, options.runs))
    finally:
        site.close()
        display.close()


if __name__ == "__main__":
    main()
