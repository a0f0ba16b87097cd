"""Prints the test cases of a window-test script, one "Class.test_name" a
line, for CMake to register each as a test of its own.

Usage: python3 list_cases.py <test_x.py>
"""

import sys
import unittest
from pathlib import Path


def cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from cases(test)
        else:
            yield test


def main():
    script = Path(sys.argv[1]).resolve()
    sys.path.insert(0, str(script.parent))
    suite = unittest.defaultTestLoader.loadTestsFromName(script.stem)
    errors = unittest.defaultTestLoader.errors
    if errors:
        sys.exit(f"{script.name}: {errors[0].strip()}")
    for case in cases(suite):
        print(case.id().split(".", 1)[1])


if __name__ == "__main__":
    main()
