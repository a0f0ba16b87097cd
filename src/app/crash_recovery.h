#pragma once

// What the window does when its page's web process ends abnormally: the page
// is reloaded at once and the user told so; a crash again soon after shows an
// error view instead, so that a page that always crashes does not reload in a
// loop. A web process that WebKit ended for its memory is no crash: its page
// is reloaded with a notice that says so, also soon after a crash or another
// such end, and only a page that keeps going over the limit gets the error
// view. Each window counts its own ends: the windows a page opened share its
// web process, so one end reaches them all at once.

#include <chrono>
#include <deque>
#include <map>

#include "shell/window.h"

namespace hv {

// Two crashes closer together than this count as a crash loop.
inline constexpr std::chrono::seconds kCrashLoopWindow{30};
// This many ends for memory within kMemoryLoopWindow count as a loop: a page
// fills its memory again in the time WebKit takes to notice (its check runs
// every 30 s), so two close together are no sign of one.
inline constexpr std::size_t kMemoryLoopEnds = 3;
inline constexpr std::chrono::minutes kMemoryLoopWindow{10};

inline constexpr const char* kCrashReloadedMessage = "The page stopped unexpectedly and was reloaded.";
inline constexpr const char* kCrashLoopMessage = "The page keeps stopping unexpectedly.";
inline constexpr const char* kMemoryReloadedMessage =
    "The page used more memory than the app allows and was reloaded.";
inline constexpr const char* kMemoryLoopMessage = "The page keeps using more memory than the app allows.";

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // Answers one crash of `window`'s web process at `now`.
  void web_process_crashed(shell::Window& window, Clock::time_point now = Clock::now());
  // Answers one end of `window`'s web process for its memory at `now`.
  void web_process_out_of_memory(shell::Window& window, Clock::time_point now = Clock::now());

 private:
  // The last crash of each window that crashed within the loop window.
  std::map<const shell::Window*, Clock::time_point> last_crashes_;
  // Each window's ends for memory within the memory loop window, oldest first.
  std::map<const shell::Window*, std::deque<Clock::time_point>> memory_ends_;
};

}  // namespace hv
