#pragma once

// The shell's entry point on GTK 3 and WebKitGTK.

#include "base/result.h"
#include "shell/builder.h"

namespace hv::shell::gtk {

// Builds the application, runs the add-ons' initialization and the setup
// hook, then the event loop on the calling thread until the application
// quits. With an application id, when another instance of it runs already,
// asks that one to come forward and returns at once instead. Returns an error
// only when building failed or the running instance did not answer.
Result<void> run(ApplicationParts parts, Context context);

}  // namespace hv::shell::gtk
