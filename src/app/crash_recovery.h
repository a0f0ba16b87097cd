#pragma once

// What the window does when its page's web process ends abnormally: the page
// is reloaded at once and the user told so; a crash again soon after shows an
// error view instead, so that a page that always crashes does not reload in a
// loop. Each window counts its own crashes: the windows a page opened share its
// web process, so one crash reaches them all at once.

#include <chrono>
#include <map>

#include "shell/window.h"

namespace hv {

// Two crashes closer together than this count as a crash loop.
inline constexpr std::chrono::seconds kCrashLoopWindow{30};

inline constexpr const char* kCrashReloadedMessage = "The page stopped unexpectedly and was reloaded.";
inline constexpr const char* kCrashLoopMessage = "The page keeps stopping unexpectedly.";

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // Answers one crash of `window`'s web process at `now`.
  void web_process_crashed(shell::Window& window, Clock::time_point now = Clock::now());

 private:
  // The last crash of each window that crashed within the loop window.
  std::map<const shell::Window*, Clock::time_point> last_crashes_;
};

}  // namespace hv
