#pragma once

// GDK monitors in the shell's terms: physical pixels and a scale factor.

#include <gdk/gdk.h>

#include <vector>

#include "shell/window.h"

namespace hv::shell::gtk {

Monitor describe_monitor(GdkMonitor* monitor);
std::vector<Monitor> all_monitors(GdkDisplay* display);

}  // namespace hv::shell::gtk
