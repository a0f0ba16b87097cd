#pragma once

// The user's real actions in one window, each a key or button press of the
// input devices, by the origin of the document it went to. A page's request
// that needs the user (a prompt, a window, a handoff to the desktop, a file
// from another host's frame) spends one: an action gives one request and is
// good for a few seconds, as a browser's transient activation is. A click
// that a page passes on to another document (postMessage) is no action of
// that document's.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hv::shell {

class UserActions {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an action lets a document ask: WebKit's transient activation
  // lasts five seconds, and a margin covers the time its report takes.
  static constexpr std::chrono::seconds kSpan{10};

  explicit UserActions(std::function<Clock::time_point()> now = Clock::now);

  // A key or button went down in a document of `origin`.
  void acted(std::string origin);
  // Whether a document of `origin` has an action it has not spent.
  bool unspent(std::string_view origin) const;
  // Spends the latest unspent action of `origin`; whether there was one.
  bool spend(std::string_view origin);
  // Spends the latest unspent action of any document: for what WebKit does
  // not say the asking document of, so that one press still gives one.
  bool spend_any();

 private:
  struct Action {
    std::string origin;
    Clock::time_point time;
  };
  void forget_old() const;

  std::function<Clock::time_point()> now_;
  // Unspent actions, oldest first; spent and expired ones leave.
  mutable std::vector<Action> actions_;
};

}  // namespace hv::shell
