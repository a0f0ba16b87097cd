#pragma once

// The window's answers to what goes wrong with its page: a web process that
// ended (app/crash_recovery.h), a site that cannot be reached
// (app/unreachable_site.h), and a page that stopped responding, which gets a
// bar with Wait and Reload and is never reloaded without the user, so that a
// page that keeps hanging does not reload in a loop.

#include "app/crash_recovery.h"
#include "app/unreachable_site.h"
#include "shell/builder.h"

namespace hv {

inline constexpr const char* kUnresponsiveMessage = "This page is not responding.";

class PageRecovery {
 public:
  using Clock = CrashRecovery::Clock;

  // Answers an event about the window's page at `now`; false for any other
  // (a close request), which it leaves alone.
  bool answer(const shell::WindowEvent& event, Clock::time_point now = Clock::now());

 private:
  CrashRecovery crashes_;
  UnreachableSite unreachable_;
};

}  // namespace hv
