#!/usr/bin/env python3
"""Start-up time, from starting the process to the start page's load event, and
memory (PSS of the program and its WebKit processes a few seconds after load),
for harbovane and for the smallest WebKitGTK program, alternating, each run
with a fresh home on one Xvfb display, as the window tests run them.

    scripts/build && bench/startup.py [--runs 20] [--build build]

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


def group_pss_kib(group):
    """The proportional set size of every process in `group` (the program and
    the WebKit processes it started), in KiB."""
    total = 0
    for entry in harness.group_processes(group):
        try:
            for line in (entry / "smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            continue  # the process ended meanwhile
    return total


def measure_once(display, site, command, settle):
    """(seconds from start to the page's load event, PSS in KiB `settle` seconds later)."""
    home = harness.Home()
    env = harness.program_env(display, home)
    site.clear()
    started = time.monotonic()
    program = harness.Program(display, command[0], env, home.path, args=command[1:])
    try:
        site.wait_report("loaded", timeout=60)
        seconds = time.monotonic() - started
        time.sleep(settle)
        return seconds, group_pss_kib(program.pid)
    finally:
        program.stop()
        program.close()
        home.remove()


def describe(name, samples, baseline=None):
    ms = [seconds * 1000 for seconds, _ in samples]
    mib = [kib / 1024 for _, kib in samples]
    line = (f"{name:>18}: start-up median {statistics.median(ms):7.1f} ms (min {min(ms):.1f}, max {max(ms):.1f})"
            f"   PSS median {statistics.median(mib):6.1f} MiB   ({len(samples)} runs)")
    if baseline:
        line += (f"   ratios {statistics.median(ms) / statistics.median([s * 1000 for s, _ in baseline]):.2f}"
                 f" / {statistics.median(mib) / statistics.median([k / 1024 for _, k in baseline]):.2f}")
    print(line, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    # Fewer runs leave the ratio a few hundredths off on a busy machine.
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after load before PSS is read")
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    programs = harness.compared_programs(options.build)
    with harness.session(harness.FIXTURES / "basic") as (display, site):
        samples = {name: [] for name in programs}
        for name, command in programs.items():
            measure_once(display, site, command, 0)  # warm the file cache
        # Alternating, so that a change in the machine's load hits both alike.
        for _ in range(options.runs):
            for name, command in programs.items():
                samples[name].append(measure_once(display, site, command, options.settle))
        baseline = samples["WebKitGTK baseline"]
        describe("WebKitGTK baseline", baseline)
        describe("harbovane", samples["harbovane"], baseline)


if __name__ == "__main__":
    main()
