"""A settings portal that floods the bus with colour-scheme changes, for the
flood tests: it owns the portal's name (the program hears only its owner),
answers Read with "prefer dark", and sends SettingChanged, dark and light by
turns, as fast as the bus takes them until it is ended. Run by Debian's
Python (python3-gi) with DBUS_SESSION_BUS_ADDRESS set."""

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
XML = f"""<node><interface name="{INTERFACE}">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>"""


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]

    def called(connection, sender, path, interface_name, method, parameters, invocation):
        invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", GLib.Variant("u", 1)),)))

    bus.register_object(PATH, interface, called)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                  GLib.Variant("(su)", (NAME, 4)), None, Gio.DBusCallFlags.NONE, -1)
    print("owned", flush=True)
    context = GLib.MainContext.default()
    value = 1
    while True:
        for _ in range(100):
            value = 3 - value
            bus.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                            GLib.Variant("(ssv)", ("org.freedesktop.appearance", "color-scheme",
                                                   GLib.Variant("u", value))))
        bus.flush_sync(None)
        while context.pending():
            context.iteration(False)


main()
