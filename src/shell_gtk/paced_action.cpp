/*
 * Runs an action at the rate Pace allows: for each change Pace answers with no wait to start, a
 * zero wait, which runs the action at once, or a delay for a one-shot timer.
 */
#include "shell_gtk/paced_action.h"

#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {

PacedAction::PacedAction(std::chrono::milliseconds interval, const char* what, std::function<void()> action)
    : pace_(interval), what_(what), action_(std::move(action)) {}

PacedAction::~PacedAction() {
  if (timer_ != 0) g_source_remove(timer_);
}

void PacedAction::changed() {
  const auto wait = pace_.changed(Pace::Clock::now());
  if (!wait) return;
  if (*wait == Pace::Clock::duration::zero()) return run();
  // Rounded up so the timer is not early: 1.2 ms becomes 2.
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
  timer_ = g_timeout_add(static_cast<guint>(milliseconds), due_cb, this);
}

gboolean PacedAction::due_cb(gpointer self) {
  auto& paced = *static_cast<PacedAction*>(self);
  // Cleared first, since the destructor must not remove a finished source.
  paced.timer_ = 0;
  paced.run();
  return G_SOURCE_REMOVE;
}

void PacedAction::run() {
  pace_.carried_out(Pace::Clock::now());
  guard_callback(what_, action_);
}

}  // namespace hv::shell::gtk
