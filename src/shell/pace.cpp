/*
 * Spaces out runs of an action: changed() plans one, and carried_out() must follow it, or later
 * changes stay swallowed.
 */
#include "shell/pace.h"

namespace hv::shell {

std::optional<Pace::Clock::duration> Pace::changed(Clock::time_point now) {
  if (planned_) return std::nullopt;
  planned_ = true;
  if (!last_ || now - *last_ >= interval_) return Clock::duration::zero();
  // With a 500 ms interval and a run 200 ms ago, this gives 300 ms.
  return *last_ + interval_ - now;
}

void Pace::carried_out(Clock::time_point now) {
  planned_ = false;
  last_ = now;
}

}  // namespace hv::shell
