#!/usr/bin/env python3
"""Memory of a long session: PSS of the whole process tree (the program and
its WebKit processes) over a stretch on a busy page (bench/busy.html: a
message list that grows and is trimmed every second, a spinner, a poll of the
server), for the smallest WebKitGTK program, for harbovane with its window
shown, and for harbovane with its window unmapped as when it is hidden to the
tray, all three at once on one Xvfb display, each with a fresh home.

    scripts/build && bench/long_session.py [--minutes 60] [--every 5] [--build build]

Prints the PSS of each every `--every` minutes, then the last figures and
their ratios to the smallest program's.
"""

import argparse
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
import harness  # noqa: E402
from startup import group_pss_kib  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--every", type=float, default=5, help="minutes between samples")
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    commands = harness.compared_programs(options.build)
    runs = {"WebKitGTK baseline": commands["WebKitGTK baseline"], "harbovane": commands["harbovane"],
            "harbovane hidden": commands["harbovane"]}
    page = (ROOT / "bench" / "busy.html").read_bytes()
    with harness.session(None) as (display, site):
        site.route("/", lambda handler: (200, {"Content-Type": "text/html; charset=utf-8"}, page))
        site.route("/poll", lambda handler: (200, {"Content-Type": "text/plain"}, b"nothing new"))
        homes, programs = [], {}
        try:
            for name, command in runs.items():
                home = harness.Home()
                homes.append(home)
                site.clear()
                program = harness.Program(display, command[0], harness.program_env(display, home), home.path,
                                          args=command[1:])
                programs[name] = program
                window = program.wait_window()
                site.wait_report("loaded", timeout=60)
                if name.endswith("hidden"):
                    display.run("xdotool", "windowunmap", window)
            started = time.monotonic()
            samples = {}
            while True:
                elapsed = (time.monotonic() - started) / 60
                samples = {name: group_pss_kib(program.pid) / 1024 for name, program in programs.items()}
                print(f"{elapsed:6.1f} min: " + ", ".join(f"{name} {mib:.1f} MiB" for name, mib in samples.items()),
                      flush=True)
                if elapsed >= options.minutes:
                    break
                time.sleep(min(options.every, options.minutes - elapsed) * 60)
            base = samples["WebKitGTK baseline"]
            print("after {:.0f} min: ".format(options.minutes) + ", ".join(
                f"{name} {mib:.1f} MiB ({mib / base:.2f})" for name, mib in samples.items()), flush=True)
        finally:
            for program in programs.values():
                program.stop()
                program.close()
            for home in homes:
                home.remove()


if __name__ == "__main__":
    main()
