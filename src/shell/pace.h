#pragma once

// The pace of an action that follows changes which may come in floods (a
// page's title, the launcher's count, the desktop's colour scheme): the first
// change is carried out at once, later ones at most once per interval, and
// the last change is always carried out.

#include <chrono>
#include <optional>

namespace hv::shell {

class Pace {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Pace(Clock::duration interval) : interval_(interval) {}

  // A change at `now`: how long to wait before carrying it out (zero: at
  // once), or none while a carrying-out is planned already, which also
  // carries this change.
  std::optional<Clock::duration> changed(Clock::time_point now);
  // The action ran at `now`, carrying every change so far.
  void carried_out(Clock::time_point now);

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> last_;
  bool planned_ = false;
};

}  // namespace hv::shell
