/*
 * Keeps the recent user presses with the origin of their document, and lets requests consume them.
 * Each operation first drops expired entries, so an answer never rests on an action older than
 * kSpan.
 */
#include "shell/user_actions.h"

#include <algorithm>
#include <utility>

namespace hv::shell {
namespace {

// More presses than a user makes in the span: a page cannot grow the list.
constexpr std::size_t kKept = 64;

}  // namespace

UserActions::UserActions(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

void UserActions::forget_old() const {
  const auto since = now_() - kSpan;
  std::erase_if(actions_, [&](const Action& action) { return action.time < since; });
}

void UserActions::acted(std::string origin) {
  forget_old();
  // At the cap the oldest action gives way to the new one.
  if (actions_.size() == kKept) actions_.erase(actions_.begin());
  actions_.push_back(Action{std::move(origin), now_()});
}

bool UserActions::unspent(std::string_view origin) const {
  forget_old();
  return std::ranges::any_of(actions_, [&](const Action& action) { return action.origin == origin; });
}

bool UserActions::spend(std::string_view origin) {
  forget_old();
  auto found = std::ranges::find_if(actions_.rbegin(), actions_.rend(),
                                    [&](const Action& action) { return action.origin == origin; });
  if (found == actions_.rend()) return false;
  // base() of a reverse iterator points one past its element, so stepping on first yields the
  // forward iterator of the found action.
  actions_.erase(std::next(found).base());
  return true;
}

bool UserActions::spend_any() {
  forget_old();
  if (actions_.empty()) return false;
  actions_.pop_back();
  return true;
}

}  // namespace hv::shell
