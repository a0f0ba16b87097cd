#include "services/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace hv::runtime {
namespace {

// A wait that would hang becomes a failure.
constexpr auto kPatience = std::chrono::seconds(10);

TEST(TaskPoolTest, RunsEveryTaskAndSurvivesOneThatThrows) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(2);
    pool.spawn([] { throw std::runtime_error("task failed on purpose"); });
    for (int i = 0; i < 100; ++i) pool.spawn([&ran] { ++ran; });
  }
  EXPECT_EQ(ran, 100);
}

TEST(TaskPoolTest, TasksRunSideBySide) {
  std::promise<void> first_started;
  std::promise<void> second_started;
  std::atomic<bool> first_saw_second{false};
  TaskPool pool(2);
  pool.spawn([&] {
    first_started.set_value();
    // With one worker the second task could not start while this one waits.
    first_saw_second = second_started.get_future().wait_for(kPatience) == std::future_status::ready;
  });
  ASSERT_EQ(first_started.get_future().wait_for(kPatience), std::future_status::ready);
  pool.spawn([&] { second_started.set_value(); });
  pool.shutdown();
  EXPECT_TRUE(first_saw_second);
}

// Shutting down runs what is queued and what those tasks spawn; a task
// spawned afterwards (a late completion from another thread) still runs.
TEST(TaskPoolTest, ShutdownRunsQueuedTasksAndLateOnesRunOnTheCaller) {
  std::atomic<int> ran{0};
  TaskPool pool(2);
  for (int i = 0; i < 50; ++i) {
    pool.spawn([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      pool.spawn([&] { ++ran; });
      ++ran;
    });
  }
  pool.shutdown();
  EXPECT_EQ(ran, 100);

  const auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  pool.spawn([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, caller);
}

}  // namespace
}  // namespace hv::runtime
