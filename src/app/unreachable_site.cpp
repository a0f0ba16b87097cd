/*
 * Turns a failed page load into a message and a retry whose delay doubles while the failures go
 * on. The delays live in waits_, one per window: failed() creates or advances an entry,
 * network_available() sets it back to the first delay and reloads, and page_shown() drops it. An
 * entry therefore marks a window still waiting for its site.
 */
#include "app/unreachable_site.h"

#include <algorithm>

#include "base/warn.h"

namespace hv {

std::string unreachable_message(const shell::NetworkFailure& failure) {
  const std::string& host = failure.host;
  std::string what;
  switch (failure.kind) {
    case shell::NetworkFailureKind::Refused: what = host + " refused the connection."; break;
    case shell::NetworkFailureKind::NoRoute:
      what = "There is no way to " + host + " from this network: it may be down or not joined yet.";
      break;
    case shell::NetworkFailureKind::NameNotResolved:
      what = "The name " + host + " could not be found: the network may be down or not joined yet.";
      break;
    case shell::NetworkFailureKind::TimedOut: what = host + " did not answer in time."; break;
    case shell::NetworkFailureKind::SecureConnectionCut:
      what = "The secure connection to " + host + " was cut off before it was set up.";
      break;
  }
  return "The site cannot be reached. " + what + "\nThe app tries again by itself.";
}

void UnreachableSite::failed(shell::Window& window, const shell::NetworkFailure& failure) {
  auto entry = waits_.try_emplace(&window, kFirstRetry).first;
  const auto wait = entry->second;
  // The view gets the wait read above; this stores the one for the next failure. After 16 seconds,
  // 32 is capped to 30 and stays there.
  entry->second = std::min(wait * 2, std::chrono::seconds(kLongestRetry));
  if (auto shown = window.show_unreachable_view(unreachable_message(failure), wait); !shown) {
    warn("showing that the site cannot be reached failed: " + shown.error().message);
  }
}

void UnreachableSite::network_available(shell::Window& window) {
  auto entry = waits_.find(&window);
  // Without an entry the window waits for nothing, so its page is left alone.
  if (entry == waits_.end()) return;
  // The site may need the new network a moment longer: the waits start again.
  entry->second = kFirstRetry;
  if (auto reloaded = window.reload(); !reloaded) {
    warn("trying the site again failed: " + reloaded.error().message);
  }
}

void UnreachableSite::page_shown(shell::Window& window) { waits_.erase(&window); }

}  // namespace hv
