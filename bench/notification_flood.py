#!/usr/bin/env python3
"""A page that floods the desktop with notifications: COUNT `new Notification()`
calls at once (10,000 by default). Reports the program's resident memory
before the flood, at its peak, and SETTLE seconds after it, and how many
notifications reached the notification server (python3-dbusmock's daemon on
a private session bus).

    scripts/build && bench/notification_flood.py [--count 10000] [--settle 30] [--build build]

Runs the window tests' program variant with a fresh home on an Xvfb display,
against the loopback site, as the window tests do; the site is allowed to
notify.
"""

import argparse
import json
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402
from blob_save import session_rss_kib  # noqa: E402
from test_permissions import NotificationServer  # noqa: E402

PAGE = b"""<!doctype html><script src="/harness/report.js"></script><script>
  addEventListener('load', async () => {
    const count = Number(new URLSearchParams(location.search).get('count'));
    await report('ready', true);
    // A moment for the memory before the flood to be read.
    await new Promise((resolve) => setTimeout(resolve, 2000));
    for (let i = 0; i < count; i++) new Notification('flood ' + i, {body: 'message ' + i});
    report('sent', count);
  });
</script><p>flood</p>"""


def program_mib(pid):
    return session_rss_kib(pid).get("program", 0) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--settle", type=float, default=30)
    parser.add_argument("--build", default=str(ROOT / "build"))
    args = parser.parse_args()
    program_path = Path(args.build) / "tests" / "e2e" / "harbovane_e2e"

    with harness.session(None) as (display, site):
        server = NotificationServer()
        home = harness.Home()
        try:
            permissions = home.config / "harbovane" / "permissions.json"
            permissions.parent.mkdir(parents=True)
            permissions.write_text(json.dumps({"http://localhost:18081": {"notifications": "allow"}}))
            site.route("/", lambda handler: (302, {"Location": f"/flood.html?count={args.count}"}, b""))
            site.route("/flood.html", lambda handler: (200, {"Content-Type": "text/html"}, PAGE))
            env = harness.program_env(display, home, {"DBUS_SESSION_BUS_ADDRESS": server.address})
            program = harness.Program(display, program_path, env, home.path)
            try:
                site.wait_report("ready", timeout=120)
                before = program_mib(program.pid)
                peak = before
                stop = threading.Event()

                def sample():
                    nonlocal peak
                    while not stop.wait(0.02):
                        peak = max(peak, program_mib(program.pid))

                sampler = threading.Thread(target=sample, daemon=True)
                sampler.start()
                site.wait_report("sent", timeout=600)
                time.sleep(args.settle)
                stop.set()
                sampler.join()
                after = program_mib(program.pid)
                shown = len(server.notify_calls())
            finally:
                program.stop(timeout=60)
                program.close()
        finally:
            home.remove()
            server.close()

    print(f"{args.count} notifications at once: program {before:.0f} MiB before, {peak:.0f} MiB at the peak, "
          f"{after:.0f} MiB {args.settle:.0f} s after; {shown} reached the notification server")


if __name__ == "__main__":
    main()
