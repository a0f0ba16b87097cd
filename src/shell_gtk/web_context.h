#pragma once

// The one web context of the application: persistent website data (cookies in
// SQLite, local storage, cache) and the program's own content origin.

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

// Creates the context whose website data lives in folders named by the bundle
// identifier under the XDG data and cache directories.
GObjectPtr<WebKitWebContext> create_web_context(std::string_view identifier);

}  // namespace hv::shell::gtk
