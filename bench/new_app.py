#!/usr/bin/env python3
"""The time to make a site's app with harbovane-new-app (from the site's
manifest on a loopback site, installed for a fresh user each run, with the
compilers and build tools hidden), and the disk cost of one app; with
--compare, also the time of another app maker given as a command (such as the
former scripts/new-app, which built the program).

    scripts/build && bench/new_app.py [--runs 20] [--build build] [--compare 'CMD ...']
"""

import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "install"))
import test_new_app as apps  # noqa: E402  (the tests' loopback site and hidden build tools)


def disk_kib(folder):
    """What the files below `folder` take on disk, in KiB."""
    return sum(path.stat().st_blocks * 512 for path in Path(folder).rglob("*") if path.is_file()) // 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--compare", help="another app maker's command, timed once")
    options = parser.parse_args()
    tool = Path(options.build) / "harbovane-new-app"
    site = apps.LoopbackSite()
    site.serve_app()
    work = Path(tempfile.mkdtemp(prefix="harbovane-bench-new-app-"))
    try:
        times = []
        for run in range(options.runs):
            home = work / f"home-{run}"
            (home / "tmp").mkdir(parents=True)
            started = time.monotonic()
            status, _, stderr = apps.new_app(tool, home, "--url", site.url)
            times.append(time.monotonic() - started)
            if status != 0:
                sys.exit(f"harbovane-new-app failed: {stderr}")
        data = work / "home-0" / ".local" / "share"
        [program] = list((data / "harbovane" / "apps").glob("*/*"))
        print(f"harbovane-new-app, {options.runs} runs: median {statistics.median(times) * 1000:.0f} ms, "
              f"fastest {min(times) * 1000:.0f} ms, slowest {max(times) * 1000:.0f} ms (build tools hidden)")
        print(f"one app on disk: {disk_kib(data)} KiB in all, of which the program file {disk_kib(program.parent)} KiB "
              f"({program.stat().st_size} bytes)")
        if options.compare:
            started = time.monotonic()
            done = subprocess.run(shlex.split(options.compare), capture_output=True, text=True)
            print(f"compared: {options.compare}: {time.monotonic() - started:.1f} s, status {done.returncode}")
    finally:
        site.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
