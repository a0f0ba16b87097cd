#pragma once

// One running instance per application and user session: the first launch
// owns the application id on the session bus; a later launch asks it to come
// forward and ends.

#include <gio/gio.h>

#include <chrono>
#include <string>

#include "base/result.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

struct Instance {
  // The registered application of the first launch (also without a session
  // bus, when it simply cannot be found by others); null after forwarding.
  GObjectPtr<GApplication> application;
  // Another instance runs and was asked to present its window.
  bool forwarded = false;
};

// Registers `id` on the session bus, or asks the instance that holds it to
// come forward, showing `address` if one is given. Waits at most
// `answer_wait` for a running instance to answer: one that is stuck must not
// hold up a launch for D-Bus's 25 s.
Result<Instance> claim_instance(const std::string& id, std::chrono::seconds answer_wait,
                                const std::string& address = {});

}  // namespace hv::shell::gtk
