/*
 * Runs queued closures on a fixed set of threads. spawn() and the workers share one deque and a
 * stop flag under a mutex, and a condition variable wakes sleeping workers. The destructor sets
 * the flag, and the workers drain the deque before they exit.
 */
#include "shell/runtime/task_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace hv::runtime {

TaskPool::TaskPool(std::size_t workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    // Without the lock, a worker between testing the flag and falling asleep could miss the
    // wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // An empty queue here means stopping; while tasks remain, stopping_ alone ends no worker.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "harbovane: a background task failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "harbovane: a background task failed\n");
    }
  }
}

TaskPool& shared_task_pool() {
  // Never destroyed: joining at exit would wait for downloads the user has
  // already walked away from.
  static auto* pool = new TaskPool(std::max(2u, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace hv::runtime
