#!/usr/bin/env python3
"""Saving a file that a page script made: a blob of 20 MiB and of 200 MiB,
saved through a download link, from the click to the complete file in
Downloads and to the success notice, with the peak resident memory of the
program and of its WebKit processes meanwhile; next to it, in the same run,
what the page alone spends to turn the same bytes into a JSON array
(Array.from + JSON.stringify). Then the web process's memory across many
object URLs of 1 MiB that the page makes and revokes, through the page
scripts' blob register and, for comparison, with the browser's own functions.

    scripts/build && bench/blob_save.py [--runs 3] [--sizes 20 200] [--churn 10000] [--build build]

Each run starts the window tests' program variant with a fresh home on one
Xvfb display, against the loopback site, as the window tests do.
"""

import argparse
import statistics
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

PAGE = (Path(__file__).resolve().parent / "blob_save.html").read_bytes()
MIB = 1024 * 1024
# The kernel keeps the first 15 characters of a process's name.
KINDS = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}


def session_rss_kib(session):
    """Resident memory in KiB of the processes in `session`: the program's
    ("program"), WebKit's web process ("web") and network process ("network")."""
    found = {}
    for entry in harness.group_processes(session):
        try:
            name = (entry / "comm").read_text().strip()
            kind = "program" if int(entry.name) == session else KINDS.get(name)
            if kind is None:
                continue
            for line in (entry / "status").read_text().splitlines():
                if line.startswith("VmRSS:"):
                    found[kind] = found.get(kind, 0) + int(line.split()[1])
        except OSError:
            continue  # the process ended meanwhile
    return found


class Sampler:
    """Samples the session's memory every 20 ms; `peak()` since the last `reset()`."""

    def __init__(self, session):
        self.session = session
        self._peak = {}
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(0.02):
            sample = session_rss_kib(self.session)
            with self._lock:
                for kind, kib in sample.items():
                    self._peak[kind] = max(self._peak.get(kind, 0), kib)

    def reset(self):
        with self._lock:
            self._peak = {}

    def peak(self):
        with self._lock:
            return dict(self._peak)

    def stop(self):
        self._stop.set()
        self._thread.join()


def run_program(display, site, program_path, query, body):
    """Starts the program on the bench page with `query` and calls
    `body(home, sampler)` once the page is ready; returns what it returns."""
    home = harness.Home()
    env = harness.program_env(display, home, {"LANG": "C.UTF-8"})
    site.clear()
    site.route("/", lambda handler: (302, {"Location": f"/bench.html?{query}"}, b""))
    program = harness.Program(display, program_path, env, home.path)
    sampler = Sampler(program.pid)
    try:
        site.wait_report("ready", timeout=120)
        return body(home, sampler)
    finally:
        sampler.stop()
        program.stop(timeout=60)
        program.close()
        home.remove()


def measure_save(display, site, program_path, mebibytes):
    size = mebibytes * MIB

    def body(home, sampler):
        before = session_rss_kib(sampler.session)
        sampler.reset()
        target = home.downloads / "bench.bin"
        # The file gets its name only when it is complete; poll for it.
        while not (target.exists() and target.stat().st_size == size):
            time.sleep(0.005)
        complete = time.time() * 1000
        during = sampler.peak()
        result = site.wait_report("result", timeout=600)
        return {"file_s": (complete - result["clicked"]) / 1000, "notice_s": (result["notice"] - result["clicked"]) / 1000,
                "serialise_s": result["serialiseMs"] / 1000, "serialised": result["serialised"],
                "before": before, "peak": during}

    return run_program(display, site, program_path, f"save={mebibytes}", body)


def measure_churn(display, site, program_path, count, register):
    def body(home, sampler):
        time.sleep(1)
        before = session_rss_kib(sampler.session)
        sampler.reset()
        started = time.monotonic()
        result = site.wait_report("result", timeout=1800)
        seconds = time.monotonic() - started
        time.sleep(2)
        return {"seconds": seconds, "registered": result["registered"], "before": before,
                "peak": sampler.peak(), "after": session_rss_kib(sampler.session)}

    return run_program(display, site, program_path, f"churn={count}&register={int(register)}", body)


def mib(kib):
    return kib / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--sizes", type=int, nargs="*", default=[20, 200], help="blob sizes in MiB")
    parser.add_argument("--churn", type=int, default=10000, help="object URLs to make and revoke (0: none)")
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    program_path = str(options.build / "tests" / "e2e" / "harbovane_e2e")
    with harness.session(None) as (display, site):
        site.route("/bench.html", lambda handler: (200, {"Content-Type": "text/html; charset=utf-8"}, PAGE))
        for mebibytes in options.sizes:
            runs = [measure_save(display, site, program_path, mebibytes) for _ in range(options.runs)]
            file_s = statistics.median(run["file_s"] for run in runs)
            notice_s = statistics.median(run["notice_s"] for run in runs)
            serialise_s = statistics.median(run["serialise_s"] for run in runs)
            growth = max(mib(run["peak"].get("program", 0) - run["before"].get("program", 0)) for run in runs)
            web_peak = max(mib(run["peak"].get("web", 0)) for run in runs)
            web_before = min(mib(run["before"].get("web", 0)) for run in runs)
            network_peak = max(mib(run["peak"].get("network", 0)) for run in runs)
            serialised = {str(run["serialised"]) for run in runs}
            print(f"{mebibytes:4d} MiB blob: click to complete file {file_s:6.2f} s, to success notice {notice_s:6.2f} s"
                  f" | page's Array.from + JSON.stringify {serialise_s:6.2f} s ({', '.join(sorted(serialised))} chars)"
                  f" | save / serialise {file_s / serialise_s:.2f}", flush=True)
            print(f"{'':14}program memory grows by at most {growth:6.1f} MiB; peak RSS during the save: web process"
                  f" {web_peak:7.1f} MiB (from {web_before:.1f}), network process {network_peak:7.1f} MiB"
                  f" ({len(runs)} runs, medians of times, worst memory)", flush=True)
        for register in (True, False) if options.churn else ():
            run = measure_churn(display, site, program_path, options.churn, register)
            how = "through the page scripts' register" if register else "with the browser's own functions"
            print(f"{options.churn} object URLs of 1 MiB made and revoked {how} in {run['seconds']:.1f} s,"
                  f" {run['registered']} left in the register: web process RSS"
                  f" {mib(run['before'].get('web', 0)):.1f} MiB before, peak {mib(run['peak'].get('web', 0)):.1f} MiB,"
                  f" {mib(run['after'].get('web', 0)):.1f} MiB after; network process peak"
                  f" {mib(run['peak'].get('network', 0)):.1f} MiB", flush=True)


if __name__ == "__main__":
    main()
