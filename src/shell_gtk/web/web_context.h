#pragma once

// The one web context of the application: persistent website data (cookies in
// SQLite, local storage, cache), third-party cookies only where the user let a
// frame have its own, and the program's own content origin.

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

enum class WebsiteData {
  Persistent,  // in folders named by the bundle identifier under the XDG data and cache directories
  Ephemeral,   // in memory only, gone with the context
};

// Creates the context, with the program's own content origin registered.
GObjectPtr<WebKitWebContext> create_web_context(std::string_view identifier,
                                                WebsiteData website_data = WebsiteData::Persistent);

// Turns spell checking on in the user's language (off when no dictionary for
// it is installed) when the main loop is next idle: loading a dictionary
// takes tens of milliseconds of the main thread.
void enable_spell_checking_when_idle(WebKitWebContext* context);

}  // namespace hv::shell::gtk
