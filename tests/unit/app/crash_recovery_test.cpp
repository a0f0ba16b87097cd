// A crashed page is reloaded with a notice; a crash again soon after shows the
// error view instead of reloading in a loop. A page ended for its memory is
// reloaded with a notice of its own, and only many such ends show the error view.

#include "app/crash_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_window.h"

namespace hv {
namespace {

using namespace std::chrono_literals;

// These follow the form FakeWindow records: the request's name, then a space and its message if it
// has one.
const std::string kReload = "reload";
const std::string kNotice = std::string("show_notice ") + kCrashReloadedMessage;
const std::string kErrorView = std::string("show_error_view ") + kCrashLoopMessage;
const std::string kMemoryNotice = std::string("show_notice ") + kMemoryReloadedMessage;
const std::string kMemoryErrorView = std::string("show_error_view ") + kMemoryLoopMessage;

TEST(CrashRecovery, ReloadsOnceThenShowsTheErrorViewForCrashesCloseTogether) {
  struct Case {
    const char* name;
    std::vector<std::chrono::seconds> crashes;  // since the start
    std::vector<std::string> calls;
  };
  // The limit is exclusive: a crash one second short of kCrashLoopWindow after the last shows the
  // error view, one exactly that long after it reloads. The fixed times rely on a window well over
  // 10 s and well under 100 s, so changing the constant beyond that breaks these rows.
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
  // Crash times are passed in as offsets from one clock reading, so the test never waits and the
  // distances are exact.
  const auto start = CrashRecovery::Clock::now();
  for (const auto& test : cases) {
    // A fresh window and recovery for each case, since crashes remembered from one would count in
    // the next.
    test::FakeWindow window;
    CrashRecovery recovery;
    for (auto crash : test.crashes) recovery.web_process_crashed(window, start + crash);
    EXPECT_EQ(window.calls(), test.calls) << test.name;
  }
}

TEST(CrashRecovery, AnEndForMemoryReloadsWithItsOwnNoticeAndIsNoCrash) {
  enum End { Crash, Memory };
  struct Case {
    const char* name;
    std::vector<std::pair<End, std::chrono::seconds>> ends;  // since the start
    std::vector<std::string> calls;
  };
  // The two kinds of end are counted apart. A crash 5 s after an end for memory still reloads, yet
  // an end for memory between two crashes does not make the first forgotten: crashes at 0 s and 10
  // s show the error view. For memory it takes a third end within kMemoryLoopWindow; when the
  // third comes exactly that long after the first, the page is reloaded again.
  const std::vector<Case> cases = {
      {"one end for memory", {{Memory, 0s}}, {kReload, kMemoryNotice}},
      {"two ends for memory soon after each other",
       {{Memory, 0s}, {Memory, 5s}},
       {kReload, kMemoryNotice, kReload, kMemoryNotice}},
      {"a crash soon after an end for memory",
       {{Memory, 0s}, {Crash, 5s}},
       {kReload, kMemoryNotice, kReload, kNotice}},
      {"an end for memory soon after a crash",
       {{Crash, 0s}, {Memory, 5s}},
       {kReload, kNotice, kReload, kMemoryNotice}},
      {"a crash after an end for memory after a crash",
       {{Crash, 0s}, {Memory, 5s}, {Crash, 10s}},
       {kReload, kNotice, kReload, kMemoryNotice, kErrorView}},
      {"a page that keeps going over its memory",
       {{Memory, 0s}, {Memory, 60s}, {Memory, kMemoryLoopWindow - 1s}},
       {kReload, kMemoryNotice, kReload, kMemoryNotice, kMemoryErrorView}},
      {"ends for memory far apart",
       {{Memory, 0s}, {Memory, kMemoryLoopWindow / 2}, {Memory, kMemoryLoopWindow}},
       {kReload, kMemoryNotice, kReload, kMemoryNotice, kReload, kMemoryNotice}},
  };
  const auto start = CrashRecovery::Clock::now();
  for (const auto& test : cases) {
    test::FakeWindow window;
    CrashRecovery recovery;
    for (auto [end, at] : test.ends) {
      if (end == Crash) {
        recovery.web_process_crashed(window, start + at);
      } else {
        recovery.web_process_out_of_memory(window, start + at);
      }
    }
    EXPECT_EQ(window.calls(), test.calls) << test.name;
  }
}

// One recovery serves both windows at the same instant. Were their crashes counted together, the
// second would come 0 s after the first and show the error view. Both fakes carry the default
// label, so the label cannot be what tells them apart.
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
  // The refused reload leaves no entry in calls(), so the notice alone is expected: it must be
  // shown whether or not the reload succeeded.
  window.failing = {"reload"};
  CrashRecovery recovery;
  recovery.web_process_crashed(window);
  EXPECT_EQ(window.calls(), std::vector<std::string>{kNotice});
}

}  // namespace
}  // namespace hv
