#pragma once

// A small fixed pool of worker threads for short pieces of file work. Tasks
// are detached: nothing waits for one, and nothing cancels one; a task may
// ask whether the pool is shutting down and skip work that no longer matters.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hv::runtime {

class TaskPool {
 public:
  explicit TaskPool(std::size_t workers);
  // Shuts down, unless that was done already.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `task` to run on a worker; returns at once. Tasks start in the
  // order they were spawned. A task that throws is reported on standard error;
  // the worker lives on. After shutdown the task runs on the calling thread.
  void spawn(std::function<void()> task);

  // Runs every task queued, and those they spawn, then joins the workers.
  // Not from a task.
  void shutdown();

  // True once shutdown has begun.
  bool stopping() const;

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::size_t live_workers_;                 // guarded by mutex_
  std::vector<std::thread> workers_;
};

}  // namespace hv::runtime
