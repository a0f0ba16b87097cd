/*
 * Translates what GDK reports about monitors and windows into the shell's own structures. Nothing
 * is cached, so each call describes the state at that moment.
 */
#include "shell_gtk/window/monitors.h"

#include <gdk/gdkwayland.h>

#include <string>

namespace hv::shell::gtk {

// GDK gives the geometry in logical pixels, so position and size are both multiplied by the scale:
// 1280x720 at x 1280 with scale 2 becomes 2560x1440 at x 2560.
Monitor describe_monitor(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  Monitor described;
  described.name = model ? model : "";
  described.position = {area.x * scale, area.y * scale};
  described.size = {static_cast<std::uint32_t>(area.width * scale),
                    static_cast<std::uint32_t>(area.height * scale)};
  described.scale_factor = scale;
  return described;
}

std::vector<Monitor> all_monitors(GdkDisplay* display) {
  std::vector<Monitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int index = 0; index < count; ++index) {
    monitors.push_back(describe_monitor(gdk_display_get_monitor(display, index)));
  }
  return monitors;
}

// A window not yet realized has no GdkWindow and counts as not tiled. Wayland does not let a
// client position its own toplevels, hence self_placed is false there.
Placement window_placement(GtkWidget* window) {
  constexpr auto kTiled = GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_TOP_TILED | GDK_WINDOW_STATE_RIGHT_TILED |
                          GDK_WINDOW_STATE_BOTTOM_TILED | GDK_WINDOW_STATE_LEFT_TILED;
  GdkWindow* native = gtk_widget_get_window(window);
  return Placement{
      .tiled = native && (gdk_window_get_state(native) & kTiled) != 0,
      .self_placed = !GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(window)),
  };
}

}  // namespace hv::shell::gtk
