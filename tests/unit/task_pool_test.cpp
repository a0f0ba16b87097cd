#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "shell/runtime/task_pool.h"

namespace hv::runtime {
namespace {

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
  TaskPool pool(2);
  pool.spawn([&] {
    first_started.set_value();
    second_started.get_future().wait();
  });
  first_started.get_future().wait();
  // The first task only ends once the second has started: with one worker
  // this would never finish.
  pool.spawn([&] { second_started.set_value(); });
}

}  // namespace
}  // namespace hv::runtime
