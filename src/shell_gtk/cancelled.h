#pragma once

// Whether an asynchronous GIO call ended because its owner cancelled it (the
// owner is going away), which is no failure to report.

#include <gio/gio.h>

namespace hv::shell::gtk {

inline bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace hv::shell::gtk
