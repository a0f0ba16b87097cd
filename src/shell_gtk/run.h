#pragma once

// The shell's entry point on GTK 3 and WebKitGTK.

#include <string>

#include "base/result.h"
#include "shell/builder.h"

namespace hv::shell::gtk {

// Builds the application, runs the add-ons' initialization and the setup
// hook, then the event loop on the calling thread until the application
// quits. With an application id, when another instance of it runs already,
// asks that one to come forward and returns at once instead. Returns an error
// only when building failed or the running instance did not answer.
Result<void> run(ApplicationParts parts, Context context);

// Hands `url` to the desktop's default program for it (the browser, the mail
// program), refused as the page bridge's openOutside refuses; waits until it
// is handed over. For an address the app is given but does not show.
Result<void> hand_to_desktop(const std::string& url);

}  // namespace hv::shell::gtk
