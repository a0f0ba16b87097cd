#include "shell/pace.h"

#include <gtest/gtest.h>

#include <chrono>

namespace hv::shell {
namespace {

using namespace std::chrono_literals;
using Clock = Pace::Clock;

TEST(Pace, CarriesOutTheFirstChangeAtOnceAndAFloodOncePerIntervalWithItsLastChange) {
  Pace pace(250ms);
  const Clock::time_point start{};
  EXPECT_EQ(pace.changed(start), Clock::duration::zero());
  pace.carried_out(start);
  // Changes within the interval wait for its end, together.
  EXPECT_EQ(pace.changed(start + 10ms), 240ms);
  EXPECT_EQ(pace.changed(start + 20ms), std::nullopt);
  EXPECT_EQ(pace.changed(start + 249ms), std::nullopt);
  pace.carried_out(start + 250ms);
  EXPECT_EQ(pace.changed(start + 300ms), 200ms);
  pace.carried_out(start + 500ms);
  // After a quiet interval a change is carried out at once again.
  EXPECT_EQ(pace.changed(start + 750ms), Clock::duration::zero());
  EXPECT_EQ(pace.changed(start + 751ms), std::nullopt);
}

}  // namespace
}  // namespace hv::shell
