#pragma once

// A small fixed pool of worker threads for short pieces of file work. Tasks
// are detached: nothing waits for them and nothing cancels them.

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
  // Runs the tasks already queued, then joins the workers.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `task` to run on a worker; returns at once. Tasks start in the
  // order they were spawned. A task that throws is reported on standard error;
  // the worker lives on.
  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The program's shared pool, started on first use with one worker per core
// (at least two). It lives until the process ends: tasks still running then
// are abandoned with the process.
TaskPool& shared_task_pool();

}  // namespace hv::runtime
