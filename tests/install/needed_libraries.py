#!/usr/bin/python3
"""The program file starts without libcurl: it loads its HTTP engine, and
with it libcurl and the TLS libraries libcurl brings, as a module at the
first download (src/services/http/module_client.h). Fails when a program
file given names libcurl among the libraries it needs (its ELF NEEDED
entries), or when the module given with --module does not, which would
mean that the check no longer reads what the loader reads.

    needed_libraries.py --module MODULE PROGRAM..."""

import argparse
import re
import subprocess
import sys


def needed(path):
    """The libraries the ELF file at `path` names as needed, as readelf reads them."""
    dynamic = subprocess.run(["readelf", "--dynamic", "--wide", path], capture_output=True, text=True, check=True)
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic.stdout)


def is_libcurl(library):
    return library.startswith("libcurl.") or library.startswith("libcurl-")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--module", required=True)
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    failures = []
    if not any(map(is_libcurl, needed(arguments.module))):
        failures.append(f"{arguments.module} does not need libcurl: {', '.join(needed(arguments.module))}")
    for program in arguments.programs:
        found = [library for library in needed(program) if is_libcurl(library)]
        if found:
            failures.append(f"{program} needs {', '.join(found)}: the program file must load libcurl only "
                            "through its HTTP module")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
