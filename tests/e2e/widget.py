#!/usr/bin/python3
"""Where a native widget of a running program is, found through the
accessibility bus by its role and name rather than by pixels:

    widget.py PID ROLE NAME [sensitive] [press]

prints "x y width height" (screen coordinates) of the first showing widget of
process PID whose role (e.g. "push button") and name (e.g. "Cancel") match,
and that takes input when "sensitive" is given, or nothing; with "press" it
also does the widget's first action (a button's click) through the bus. Needs
DBUS_SESSION_BUS_ADDRESS of the program's session bus, and Debian's Python,
which has PyGObject and the Atspi bindings.
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find(node, role, name, sensitive):
    """The first showing descendant of `node` (itself not included) with this role and name, and sensitive
    if asked. Hidden parts are not entered: a page hidden behind the error view may belong to a web process
    that is gone, and every question to its accessible objects would wait for a time-out."""
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None or not child.get_state_set().contains(Atspi.StateType.SHOWING):
            continue
        if (child.get_role_name() == role and child.get_name() == name
                and (not sensitive or child.get_state_set().contains(Atspi.StateType.SENSITIVE))):
            return child
        found = find(child, role, name, sensitive)
        if found:
            return found
    return None


def main():
    pid, role, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    sensitive = "sensitive" in sys.argv[4:]
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_process_id() != pid:
            continue
        widget = find(application, role, name, sensitive)
        if widget:
            extents = widget.get_extents(Atspi.CoordType.SCREEN)
            if "press" in sys.argv[4:]:
                widget.do_action(0)
            print(extents.x, extents.y, extents.width, extents.height)
            return


if __name__ == "__main__":
    main()
