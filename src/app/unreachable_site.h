#pragma once

// What the window does while its page's site cannot be reached: its own
// error view says what failed in plain words, and the page is asked for again
// by itself, after 1, 2, 4 ... and at most 30 seconds, so that a site that
// comes back is shown without a key pressed and one that stays away costs a
// request every half minute; at once when the desktop's network comes back.
// Each window keeps its own wait.

#include <chrono>
#include <map>
#include <string>

#include "shell/network_failure.h"
#include "shell/window.h"

namespace hv {

inline constexpr std::chrono::seconds kFirstRetry{1};
inline constexpr std::chrono::seconds kLongestRetry{30};

// What the error view says about `failure`.
std::string unreachable_message(const shell::NetworkFailure& failure);

class UnreachableSite {
 public:
  // The page of `window` failed for `failure`: the error view, and the next try.
  void failed(shell::Window& window, const shell::NetworkFailure& failure);
  // The network came back: a window waiting for its site tries at once.
  void network_available(shell::Window& window);
  // A page is shown in `window`: its site answered.
  void page_shown(shell::Window& window);

 private:
  // The wait before the next try of each window whose site cannot be reached.
  std::map<const shell::Window*, std::chrono::seconds> waits_;
};

}  // namespace hv
