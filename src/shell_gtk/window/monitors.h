#pragma once

// GDK monitors in the shell's terms: physical pixels and a scale factor; and
// how much of a window's place the window system leaves to it.

#include <gtk/gtk.h>

#include <vector>

#include "shell/window.h"

namespace hv::shell::gtk {

Monitor describe_monitor(GdkMonitor* monitor);
std::vector<Monitor> all_monitors(GdkDisplay* display);
Placement window_placement(GtkWidget* window);

}  // namespace hv::shell::gtk
