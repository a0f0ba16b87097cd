#include "app/crash_recovery.h"

#include <string>

#include "base/warn.h"

namespace hv {
namespace {

void report(const Result<void>& done, const char* what) {
  if (!done) warn(std::string(what) + " after the page crashed failed: " + done.error().message);
}

}  // namespace

void CrashRecovery::web_process_crashed(shell::Window& window, Clock::time_point now) {
  // Older entries go, also those of windows that have closed since.
  std::erase_if(last_crashes_, [&](const auto& entry) { return now - entry.second >= kCrashLoopWindow; });
  const bool again_soon = last_crashes_.contains(&window);
  last_crashes_[&window] = now;
  if (again_soon) {
    report(window.show_error_view(kCrashLoopMessage), "showing the error view");
    return;
  }
  report(window.reload(), "reloading the page");
  report(window.show_notice(kCrashReloadedMessage), "telling the user");
}

}  // namespace hv
