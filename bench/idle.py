#!/usr/bin/env python3
"""What an idle program costs: CPU time (clock ticks, user and system, and
the scheduler's finer run time) and wake-ups (voluntary and involuntary
context switches of every thread) of the
whole process tree (the program and the WebKit processes it started) over a
stretch of idleness on a static page, for harbovane and for the smallest
WebKitGTK program, alternating. Each run has a fresh home and a private
session bus on one Xvfb display, as the window tests have; measuring starts
once the page has loaded and the program has settled.

    scripts/build && bench/idle.py [--runs 2] [--seconds 60] [--threads] [--build build]

--threads lists, for each run, the threads that woke or spent the most, by
process and thread name: the place to look when the figure grows. An idle
program runs for a few clock ticks a minute, so the scheduler's run time
(/proc/PID/task/TID/schedstat) is the finer figure of the two. The
program measured is the window tests' variant (start address
http://localhost:18081/), so the page comes from the same loopback site.
"""

import argparse
import collections
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

def thread_costs(group):
    """{(process name, thread name, thread id): (clock ticks, context switches, nanoseconds run)} of every
    live thread of the processes of `group`."""
    costs = {}
    for process in harness.group_processes(group):
        try:
            process_name = (process / "comm").read_text().strip()
            tasks = list((process / "task").iterdir())
        except OSError:
            continue  # ended meanwhile
        for task in tasks:
            try:
                fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
                status = (task / "status").read_text().splitlines()
                name = (task / "comm").read_text().strip()
                run_ns = int((task / "schedstat").read_text().split()[0])
            except OSError:
                continue
            switches = sum(int(line.split()[1]) for line in status if line.split(":")[0].endswith("ctxt_switches"))
            # Fields 14 and 15 of stat (utime, stime), counted after the command's closing parenthesis.
            costs[(process_name, name, task.name)] = (int(fields[11]) + int(fields[12]), switches, run_ns)
    return costs


def difference(before, after):
    """Per thread: what it spent between two `thread_costs`; threads that began meanwhile count from zero."""
    return {key: tuple(now - then for now, then in zip(values, before.get(key, (0, 0, 0))))
            for key, values in after.items()}


def measure_once(display, site, command, settle, seconds):
    """{thread: (clock ticks, context switches, nanoseconds run)} over `seconds` of idleness."""
    home = harness.Home()
    bus = harness.SessionBus()
    env = harness.program_env(display, home, {"DBUS_SESSION_BUS_ADDRESS": bus.address})
    site.clear()
    program = harness.Program(display, command[0], env, home.path, args=command[1:])
    try:
        site.wait_report("loaded", timeout=60)
        time.sleep(settle)
        before = thread_costs(program.pid)
        time.sleep(seconds)
        return difference(before, thread_costs(program.pid))
    finally:
        program.stop()
        program.close()
        bus.close()
        home.remove()


def totals(run, seconds):
    """(clock ticks, wake-ups, milliseconds run) a minute."""
    scale = 60 / seconds
    return tuple(sum(values[i] for values in run.values()) * scale / (1e6 if i == 2 else 1) for i in range(3))


def describe(name, runs, seconds, baseline=None):
    ticks, wakes, run_ms = ([totals(run, seconds)[i] for run in runs] for i in range(3))
    line = (f"{name:>18}: CPU {statistics.median(ticks):5.1f} ticks/min (runs {', '.join(f'{t:.0f}' for t in ticks)}),"
            f" {statistics.median(run_ms):6.1f} ms/min run (runs {', '.join(f'{m:.1f}' for m in run_ms)})"
            f"   wake-ups {statistics.median(wakes):6.0f}/min (runs {', '.join(f'{w:.0f}' for w in wakes)})")
    if baseline:
        base = [statistics.median([totals(run, seconds)[i] for run in baseline]) for i in range(3)]
        mine = [statistics.median(values) for values in (ticks, wakes, run_ms)]
        ratios = [m / b if b else float("inf") for m, b in zip(mine, [base[0], base[1], base[2]])]
        line += f"   ratios: ticks {ratios[0]:.2f}, run time {ratios[2]:.2f}, wake-ups {ratios[1]:.2f}"
    print(line, flush=True)


def list_threads(name, run, seconds, count=12):
    """The threads of one run that woke or spent the most, a minute's worth, by process and thread name."""
    wakes = collections.Counter()
    run_ms = collections.Counter()
    for (process_name, thread_name, _), (_, switches, run_ns) in run.items():
        wakes[(process_name, thread_name)] += switches * 60 / seconds
        run_ms[(process_name, thread_name)] += run_ns * 60 / seconds / 1e6
    print(f"  {name}: busiest threads (wake-ups/min, ms/min run)")
    for key, switches in sorted(wakes.items(), key=lambda item: (-item[1], -run_ms[item[0]]))[:count]:
        print(f"    {switches:7.0f} {run_ms[key]:7.1f}  {key[0]} / {key[1]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--seconds", type=float, default=60.0, help="seconds of idleness measured in each run")
    # WebKit's web process, the smallest program's too, still wakes now and then for some 30 s after a load.
    parser.add_argument("--settle", type=float, default=30.0, help="seconds after load before measuring")
    parser.add_argument("--threads", action="store_true", help="list the busiest threads of each run")
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    options = parser.parse_args()
    programs = harness.compared_programs(options.build)
    with harness.session(harness.FIXTURES / "basic") as (display, site):
        runs = {name: [] for name in programs}
        # Alternating, so that a change in the machine's load hits both alike.
        for _ in range(options.runs):
            for name, command in programs.items():
                run = measure_once(display, site, command, options.settle, options.seconds)
                runs[name].append(run)
                if options.threads:
                    list_threads(name, run, options.seconds)
        baseline = runs["WebKitGTK baseline"]
        describe("WebKitGTK baseline", baseline, options.seconds)
        describe("harbovane", runs["harbovane"], options.seconds, baseline)


if __name__ == "__main__":
    main()
