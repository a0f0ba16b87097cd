#!/usr/bin/env python3
"""Start-up time, from starting the process to the start page's load event,
the time to the page's first request, and memory (PSS of the program and its
WebKit processes a few seconds after load), for harbovane, for the smallest
WebKitGTK program and, where it is installed, for Chromium's app mode,
alternating, each run with a fresh home on one Xvfb display, as the window
tests run them. --kept-profile also measures each program in a home kept
from its first run (cookies, WebKit's tracking-prevention database, caches),
as a user's daily start has it, alternating with the fresh ones. It also
says how many bytes of script harbovane hands every document, also one of a
host other than the site's.

    scripts/build && bench/startup.py [--runs 20] [--build build] [--sandbox-cost] [--kept-profile]

The program measured is the window tests' variant (start address
http://localhost:18081/), so the page comes from the same loopback site.
The smallest program runs as WebKit's default has it, without the sandbox of
the pages, and also with it, as harbovane runs them: the second peer shows
what of the difference is the sandbox's. --sandbox-cost also measures
harbovane with its sandbox turned off.
"""

import argparse
import os
import shutil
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


# What every document is handed: the page scripts of the main world (as the
# build spliced them), and the window's own scripts of its isolated world that
# run in every frame, the first of them with the wrapper that gives them their
# handlers (src/shell_gtk/world_script.cpp). The bridge's scripts go only to
# the site's documents, and the sites' style adjustments only to theirs.
MAIN_WORLD_SCRIPTS = ["dialog.js", "event.js", "style.js", "protocol_handler.js"]
WORLD_SCRIPTS = ["history_keys.js", "page_zoom.js", "file_drop.js"]
WORLD_WRAPPERS = ["window_handlers.js"]


def script_size(build, name):
    """The size of the script called `name`: spliced by the build, or as the sources have it."""
    spliced = build / "src" / "page_scripts" / name
    found = [spliced] if spliced.exists() else sorted((ROOT / "src").rglob(name))
    return found[0].stat().st_size if found else 0


def script_bytes_for_any_document(build):
    """Bytes of script a document of another host than the site's is handed."""
    return sum(script_size(build, name) for name in MAIN_WORLD_SCRIPTS + WORLD_WRAPPERS + WORLD_SCRIPTS)


def chromium_app(home):
    """Chromium's app mode on the site's page, with a profile in `home`, as quiet as it can be made: no
    first-run pages, no background traffic, no sync or component updates (as root only without its sandbox,
    which it refuses to run as root)."""
    command = [shutil.which("chromium"), f"--app={harness.SITE_URL}", f"--user-data-dir={home / 'chromium'}",
               "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
               "--disable-sync", "--disable-component-update", "--disable-default-apps", "--password-store=basic",
               "--ozone-platform=x11"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def measure_once(display, site, command, settle, kept_home=None):
    """(seconds from start to the page's load event, PSS in KiB `settle` seconds later, seconds from start
    to the page's first request). `command` is the command line, or a function of the run's home giving it.
    The run has a fresh home, or `kept_home` as earlier runs left it."""
    home = kept_home or harness.Home()
    env = harness.program_env(display, home)
    site.clear()
    if callable(command):
        command = command(home.path)
    page = (harness.FIXTURES / "basic" / "index.html").read_bytes()
    asked = []

    def answer(handler):
        asked.append(time.monotonic())
        return 200, {"Content-Type": "text/html; charset=utf-8"}, page
    site.route("/", answer)
    started = time.monotonic()
    program = harness.Program(display, command[0], env, home.path, args=command[1:])
    try:
        site.wait_report("loaded", timeout=60)
        seconds = time.monotonic() - started
        time.sleep(settle)
        return seconds, group_pss_kib(program.pid), asked[0] - started
    finally:
        program.stop()
        program.close()
        if kept_home is None:
            home.remove()


def describe(name, samples, baselines=()):
    """One line of figures of `samples`, with their ratios to each of `baselines` ((name, samples))."""
    ms = [seconds * 1000 for seconds, _, _ in samples]
    mib = [kib / 1024 for _, kib, _ in samples]
    request_ms = [asked * 1000 for _, _, asked in samples]
    line = (f"{name:>18}: start-up median {statistics.median(ms):7.1f} ms (min {min(ms):.1f}, max {max(ms):.1f})"
            f"   first request median {statistics.median(request_ms):6.1f} ms"
            f"   PSS median {statistics.median(mib):6.1f} MiB   ({len(samples)} runs)")
    for other, figures in baselines:
        line += (f"\n{'':>20}against {other}: start-up"
                 f" {statistics.median(ms) / statistics.median([s * 1000 for s, _, _ in figures]):.2f},"
                 f" first request"
                 f" {statistics.median(request_ms) / statistics.median([a * 1000 for _, _, a in figures]):.2f},"
                 f" PSS {statistics.median(mib) / statistics.median([k / 1024 for _, k, _ in figures]):.2f}")
    print(line, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    # Fewer runs leave the ratio a few hundredths off on a busy machine.
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after load before PSS is read")
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--sandbox-cost", action="store_true", help="also measure it without WebKit's sandbox")
    parser.add_argument("--kept-profile", action="store_true",
                        help="also measure each program in a home kept from its first run")
    options = parser.parse_args()
    programs = harness.compared_programs(options.build)
    baseline = programs["WebKitGTK baseline"]
    programs["sandboxed baseline"] = [baseline[0], "--sandbox", *baseline[1:]]
    if shutil.which("chromium"):
        programs["Chromium app mode"] = chromium_app
    if options.sandbox_cost:
        programs["without the sandbox"] = ["env", "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1",
                                           *programs["harbovane"]]
    profiles = {"": None}
    if options.kept_profile:
        profiles[" (kept profile)"] = {name: harness.Home() for name in programs}
    with harness.session(harness.FIXTURES / "basic") as (display, site):
        samples = {(name, profile): [] for name in programs for profile in profiles}
        try:
            for name, command in programs.items():
                for homes in profiles.values():
                    # Warms the file cache, and gives a kept home what a first run leaves in it.
                    measure_once(display, site, command, 0, homes and homes[name])
            # Alternating, so that a change in the machine's load hits all alike.
            for _ in range(options.runs):
                for name, command in programs.items():
                    for profile, homes in profiles.items():
                        samples[name, profile].append(
                            measure_once(display, site, command, options.settle, homes and homes[name]))
        finally:
            for homes in profiles.values():
                for home in (homes or {}).values():
                    home.remove()
        for profile in profiles:
            baseline = ("WebKitGTK baseline" + profile, samples["WebKitGTK baseline", profile])
            sandboxed = ("sandboxed baseline" + profile, samples["sandboxed baseline", profile])
            chromium = ([("Chromium app mode" + profile, samples["Chromium app mode", profile])]
                        if "Chromium app mode" in programs else [])
            describe(*baseline)
            describe(*sandboxed, [baseline])
            for name, figures in chromium:
                describe(name, figures, [baseline])
            describe("harbovane" + profile, samples["harbovane", profile], [baseline, sandboxed, *chromium])
            if "without the sandbox" in programs:
                describe("without the sandbox" + profile, samples["without the sandbox", profile],
                         [baseline, *chromium])
        print(f"script handed to every document, also of another host: {script_bytes_for_any_document(options.build)}"
              " bytes", flush=True)


if __name__ == "__main__":
    main()
