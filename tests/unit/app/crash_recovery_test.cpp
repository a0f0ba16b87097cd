// A crashed page is reloaded with a notice; a crash again soon after shows the
// error view instead of reloading in a loop.

#include "app/crash_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/fake_window.h"

namespace hv {
namespace {

using namespace std::chrono_literals;

const std::string kReload = "reload";
const std::string kNotice = std::string("show_notice ") + kCrashReloadedMessage;
const std::string kErrorView = std::string("show_error_view ") + kCrashLoopMessage;

TEST(CrashRecovery, ReloadsOnceThenShowsTheErrorViewForCrashesCloseTogether) {
  struct Case {
    const char* name;
    std::vector<std::chrono::seconds> crashes;  // since the start
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"one crash", {0s}, {kReload, kNotice}},
      {"a second crash soon after", {0s, 5s}, {kReload, kNotice, kErrorView}},
      {"just inside the window", {0s, kCrashLoopWindow - 1s}, {kReload, kNotice, kErrorView}},
      {"crashes far apart",
       {0s, kCrashLoopWindow, 2 * kCrashLoopWindow},
       {kReload, kNotice, kReload, kNotice, kReload, kNotice}},
      {"a crash long after the error view", {0s, 1s, 100s}, {kReload, kNotice, kErrorView, kReload, kNotice}},
      {"the error view again for a crash after its reload",
       {0s, 1s, 10s},
       {kReload, kNotice, kErrorView, kErrorView}},
  };
  const auto start = CrashRecovery::Clock::now();
  for (const auto& test : cases) {
    test::FakeWindow window;
    CrashRecovery recovery;
    for (auto crash : test.crashes) recovery.web_process_crashed(window, start + crash);
    EXPECT_EQ(window.calls(), test.calls) << test.name;
  }
}

TEST(CrashRecovery, WindowsSharingAWebProcessEachReloadOnItsCrash) {
  test::FakeWindow main;
  test::FakeWindow opened;
  CrashRecovery recovery;
  const auto now = CrashRecovery::Clock::now();
  recovery.web_process_crashed(main, now);
  recovery.web_process_crashed(opened, now);
  EXPECT_EQ(main.calls(), (std::vector<std::string>{kReload, kNotice}));
  EXPECT_EQ(opened.calls(), (std::vector<std::string>{kReload, kNotice}));
}

TEST(CrashRecovery, AFailedReloadStillTellsTheUser) {
  test::FakeWindow window;
  window.failing = {"reload"};
  CrashRecovery recovery;
  recovery.web_process_crashed(window);
  EXPECT_EQ(window.calls(), std::vector<std::string>{kNotice});
}

}  // namespace
}  // namespace hv
