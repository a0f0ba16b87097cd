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

// What a web process of the context may use: above the limit WebKit ends it
// (its window reloads the page), and from fractions of it on WebKit frees its
// caches, checking every `check_seconds`.
struct WebProcessMemory {
  unsigned limit_mib = 0;
  double check_seconds = 30;
};

// The app's limit: a quarter of the machine's memory, at least 1 GiB and at
// most 3 GiB. WebKit's own limit is the whole memory up to 3 GiB, and it
// never ends a process: a page that leaks all day grows until the system
// swaps or its out-of-memory killer ends whatever it picks. A quarter leaves
// the heaviest mail and chat sites (under 1 GiB a page) room, and the machine
// its other programs.
WebProcessMemory app_web_process_memory();

// Creates the context, with the program's own content origin registered.
GObjectPtr<WebKitWebContext> create_web_context(std::string_view identifier,
                                                WebsiteData website_data = WebsiteData::Persistent,
                                                WebProcessMemory memory = app_web_process_memory());

// What a window says once when the program's web process extension is not
// where the program looks (a copy of the program file alone, away from its
// package): without it no document can be told apart as the one asking, so
// pages open no windows and put no questions.
inline constexpr char kWithoutWebExtensionNotice[] =
    "This copy of the app is without the helper file it needs beside it (web-extensions/asking-frames.so): "
    "the site cannot open windows, ask to send notifications or read the clipboard. Start the installed app, "
    "or make one with harbovane-new-app.";

// Turns spell checking on in the user's language (off when no dictionary for
// it is installed) when the main loop is next idle: loading a dictionary
// takes tens of milliseconds of the main thread.
void enable_spell_checking_when_idle(WebKitWebContext* context);

}  // namespace hv::shell::gtk
