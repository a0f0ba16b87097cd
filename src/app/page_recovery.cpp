/*
 * Routes each window event by its kind: ended web processes go to crashes_, failed loads,
 * committed pages and a returning network to unreachable_, and a hanging page gets or loses a bar
 * in the window itself.
 */
#include "app/page_recovery.h"

#include <string>

#include "base/warn.h"

namespace hv {
namespace {

// A bar that cannot be shown or hidden only causes a warning; answer still returns true.
void report(const Result<void>& done, const char* what) {
  if (!done) warn(std::string(what) + " failed: " + done.error().message);
}

}  // namespace

// The switch has no default: a kind added without a case would do nothing and still return true.
bool PageRecovery::answer(const shell::WindowEvent& event, Clock::time_point now) {
  auto& window = event.window;
  switch (event.kind) {
    case shell::WindowEventKind::CloseRequested: return false;
    case shell::WindowEventKind::WebProcessCrashed: crashes_.web_process_crashed(window, now); break;
    case shell::WindowEventKind::WebProcessOutOfMemory:
      crashes_.web_process_out_of_memory(window, now);
      break;
    case shell::WindowEventKind::PageUnresponsive:
      report(window.show_unresponsive_bar(kUnresponsiveMessage), "saying that the page is not responding");
      break;
    case shell::WindowEventKind::PageResponsive:
      report(window.hide_unresponsive_bar(), "hiding the bar of a page that responds again");
      break;
    case shell::WindowEventKind::PageUnreachable: unreachable_.failed(window, event.failure); break;
    case shell::WindowEventKind::PageCommitted: unreachable_.page_shown(window); break;
    case shell::WindowEventKind::NetworkAvailable: unreachable_.network_available(window); break;
  }
  return true;
}

}  // namespace hv
