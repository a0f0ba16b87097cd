/*
 * Chooses between reloading a page and showing an error view, from the times of each window's
 * earlier ends. Both handlers first drop expired times, then record the new one. Windows serve
 * only as map keys there, so entries of closed ones are never dereferenced.
 */
#include "app/crash_recovery.h"

#include <string>

#include "base/warn.h"

namespace hv {
namespace {

void report(const Result<void>& done, const char* what) {
  if (!done) warn(std::string(what) + " after the page's web process ended failed: " + done.error().message);
}

// A failed reload is only logged, so the notice is still attempted.
void reload_and_tell(shell::Window& window, const char* message) {
  report(window.reload(), "reloading the page");
  report(window.show_notice(message), "telling the user");
}

}  // namespace

void CrashRecovery::web_process_crashed(shell::Window& window, Clock::time_point now) {
  // Older entries go, also those of windows that have closed since.
  std::erase_if(last_crashes_, [&](const auto& entry) { return now - entry.second >= kCrashLoopWindow; });
  // Looked up before the new time is stored, or every crash would seem repeated. A second crash
  // after 20 s gets the error view, one after exactly 30 s a reload.
  const bool again_soon = last_crashes_.contains(&window);
  last_crashes_[&window] = now;
  if (again_soon) {
    report(window.show_error_view(kCrashLoopMessage), "showing the error view");
    return;
  }
  reload_and_tell(window, kCrashReloadedMessage);
}

void CrashRecovery::web_process_out_of_memory(shell::Window& window, Clock::time_point now) {
  for (auto entry = memory_ends_.begin(); entry != memory_ends_.end();) {
    auto& ends = entry->second;
    while (!ends.empty() && now - ends.front() >= kMemoryLoopWindow) ends.pop_front();
    entry = ends.empty() ? memory_ends_.erase(entry) : std::next(entry);
  }
  auto& ends = memory_ends_[&window];
  ends.push_back(now);
  if (ends.size() >= kMemoryLoopEnds) {
    // Starts the count afresh, so the next end after the error view reloads again.
    ends.clear();
    report(window.show_error_view(kMemoryLoopMessage), "showing the error view");
    return;
  }
  reload_and_tell(window, kMemoryReloadedMessage);
}

}  // namespace hv
