// The window's events about its page reach the answers of their kind; a page
// that stops responding gets the bar, and nothing reloads it without the user.

#include "app/page_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_window.h"

namespace hv {
namespace {

using shell::WindowEvent;
using shell::WindowEventKind;

// Four reports give four calls: bar, bar again, hidden, bar. The second report is not swallowed,
// so the bar comes back after the user has put it away.
TEST(PageRecovery, APageThatHangsGetsTheBarUntilItRespondsAndIsNeverReloadedByItself) {
  test::FakeWindow window;
  PageRecovery recovery;
  // Reported again while it keeps hanging (the user pressed Wait, then tried the page).
  for (auto kind : {WindowEventKind::PageUnresponsive, WindowEventKind::PageUnresponsive,
                    WindowEventKind::PageResponsive, WindowEventKind::PageUnresponsive}) {
    EXPECT_TRUE(recovery.answer(WindowEvent{kind, window}));
  }
  const std::string bar = std::string("show_unresponsive_bar ") + kUnresponsiveMessage;
  // Comparing the whole list also rules out a reload anywhere among the calls.
  EXPECT_EQ(window.calls(), (std::vector<std::string>{bar, bar, "hide_unresponsive_bar", bar}));
}

TEST(PageRecovery, EachEventReachesItsAnswer) {
  struct Case {
    WindowEventKind kind;
    std::string first_call;
  };
  const std::vector<Case> cases = {
      {WindowEventKind::WebProcessCrashed, "reload"},
      {WindowEventKind::WebProcessOutOfMemory, "reload"},
      {WindowEventKind::PageUnreachable, "show_unreachable_view"},
  };
  for (const auto& test : cases) {
    // A fresh window and recovery for each case, so no event is judged in the light of an earlier
    // one.
    test::FakeWindow window;
    PageRecovery recovery;
    EXPECT_TRUE(recovery.answer(WindowEvent{test.kind, window}));
    ASSERT_FALSE(window.calls().empty());
    // Only the beginning is compared, because a recorded call may carry arguments after its name.
    EXPECT_EQ(window.calls().front().substr(0, test.first_call.size()), test.first_call);
  }
}

TEST(PageRecovery, TheNetworkComingBackReloadsOnlyAWindowWaitingForItsSite) {
  test::FakeWindow window;
  PageRecovery recovery;
  // Nothing is waiting yet, so this first event must do nothing. After PageUnreachable the same
  // event reloads once; PageCommitted then ends the waiting, and the last one does nothing again.
  // That leaves two calls: the unreachable view and the reload.
  recovery.answer(WindowEvent{WindowEventKind::NetworkAvailable, window});
  recovery.answer(WindowEvent{WindowEventKind::PageUnreachable, window});
  recovery.answer(WindowEvent{WindowEventKind::NetworkAvailable, window});
  recovery.answer(WindowEvent{WindowEventKind::PageCommitted, window});
  recovery.answer(WindowEvent{WindowEventKind::NetworkAvailable, window});
  const auto calls = window.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "reload");
}

TEST(PageRecovery, LeavesACloseRequestAlone) {
  test::FakeWindow window;
  PageRecovery recovery;
  // False tells the caller that the event was not dealt with here; the events in the tests above
  // return true.
  EXPECT_FALSE(recovery.answer(WindowEvent{WindowEventKind::CloseRequested, window}));
  EXPECT_EQ(window.calls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace hv
