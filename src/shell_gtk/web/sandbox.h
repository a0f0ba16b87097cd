#pragma once

// WebKit's sandbox of its web processes (bubblewrap): each page's web
// process sees only the system's files and WebKit's own folders of the app,
// in namespaces of its own.

#include <webkit2/webkit2.h>

namespace hv::shell::gtk {

// Starts asking bubblewrap whether it can make a sandbox here, so that the
// answer is ready when enable_sandbox needs it (which otherwise asks itself).
void start_sandbox_probe();

// Turns the sandbox on for `context`, before its first web process starts.
// Where this system cannot run bubblewrap (it lacks it, or lets no program
// make the namespaces it needs) the pages run without it, and standard error
// says so once.
void enable_sandbox(WebKitWebContext* context);

}  // namespace hv::shell::gtk
