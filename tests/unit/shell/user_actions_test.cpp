/*
 * Checks the record of user presses that requests are paid from. acted stores a press for a
 * document's origin, unspent asks without using it up, and spend and spend_any take one away. Time
 * comes from the fixture's own clock, so a press ages only when a test moves it.
 */
#include "shell/user_actions.h"

#include <gtest/gtest.h>

namespace hv::shell {
namespace {

constexpr const char* kSite = "http://localhost:18081";
constexpr const char* kOther = "http://127.0.0.1:18082";

class UserActionsTest : public testing::Test {
 protected:
  UserActions::Clock::time_point now{};
  // The clock reads the member through this at each call, so assigning to now takes effect at
  // once.
  UserActions actions{[this] { return now; }};
};

TEST_F(UserActionsTest, OnePressGivesOneRequestOfItsOwnDocument) {
  actions.acted(kSite);
  // Asking or spending for another origin must leave the press of kSite in place.
  EXPECT_FALSE(actions.unspent(kOther));
  EXPECT_FALSE(actions.spend(kOther));
  EXPECT_TRUE(actions.unspent(kSite));
  EXPECT_TRUE(actions.spend(kSite));
  EXPECT_FALSE(actions.unspent(kSite));
  EXPECT_FALSE(actions.spend(kSite));
  EXPECT_FALSE(actions.spend_any());
}

TEST_F(UserActionsTest, EachPressIsSpentOnceWhoeverSpendsIt) {
  actions.acted(kSite);
  actions.acted(kOther);
  EXPECT_TRUE(actions.spend_any());
  // The latest went: the other document's.
  EXPECT_FALSE(actions.unspent(kOther));
  EXPECT_TRUE(actions.spend(kSite));
  EXPECT_FALSE(actions.spend_any());
}

TEST_F(UserActionsTest, AnActionLapsesAfterItsSpan) {
  // (time since the press, whether it still counts)
  const struct {
    std::chrono::milliseconds after;
    bool counts;
  } cases[] = {{std::chrono::milliseconds(0), true},
               {UserActions::kSpan, true},
               {UserActions::kSpan + std::chrono::milliseconds(1), false}};
  // The span includes its end: a press exactly kSpan old still counts, and one millisecond later
  // it does not.
  for (const auto& [after, counts] : cases) {
    SCOPED_TRACE(after.count());
    // A new object for each case, so that no press is left over from the one before.
    UserActions fresh{[this] { return now; }};
    const auto pressed = now;
    fresh.acted(kSite);
    now = pressed + after;
    EXPECT_EQ(fresh.unspent(kSite), counts);
    EXPECT_EQ(fresh.spend(kSite), counts);
    now = pressed;
  }
}

TEST_F(UserActionsTest, AFloodOfReportsKeepsTheLatest) {
  for (int i = 0; i < 1000; ++i) actions.acted(kOther);
  actions.acted(kSite);
  EXPECT_TRUE(actions.spend(kSite));
  int spent = 0;
  while (actions.spend_any()) ++spent;
  // The time stands still here, so no press has lapsed; fewer than 1000 left shows that older ones
  // were dropped to make room.
  EXPECT_LT(spent, 1000);
}

}  // namespace
}  // namespace hv::shell
