#!/usr/bin/env python3
"""Serves the demo site on the built-in start address: http://localhost:8081/
(127.0.0.1, and ::1 where the machine has it). Stops on SIGTERM or Ctrl+C."""

import functools
import http.server
import signal
import socket
import sys
import threading
from pathlib import Path

PORT = 8081
ROOT = Path(__file__).resolve().parent


class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write("demo site: " + format % args + "\n")


def serve(family, host):
    server_class = type("Server", (http.server.ThreadingHTTPServer,),
                        {"address_family": family, "daemon_threads": True, "allow_reuse_address": True})
    server = server_class((host, PORT), functools.partial(Handler, directory=str(ROOT)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    servers = [serve(socket.AF_INET, "127.0.0.1")]
    try:
        servers.append(serve(socket.AF_INET6, "::1"))
    except OSError:
        pass  # no IPv6 loopback: localhost still reaches 127.0.0.1
    print(f"demo site: serving {ROOT} on http://localhost:{PORT}/", file=sys.stderr)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    for server in servers:
        server.shutdown()


if __name__ == "__main__":
    main()
