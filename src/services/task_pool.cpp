#include "services/task_pool.h"

#include <pthread.h>

#include <utility>

#include "base/callback_guard.h"

namespace hv::runtime {
namespace {

void run_task(const std::function<void()>& task) noexcept { guard_callback("a background task", task); }

}  // namespace

TaskPool::TaskPool(std::size_t workers) : live_workers_(workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() { shutdown(); }

void TaskPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

bool TaskPool::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (live_workers_ > 0) {
      tasks_.push_back(std::move(task));
      task = nullptr;
    }
  }
  // Once every worker is gone, a task runs at once on the caller's thread, so
  // that none is silently dropped.
  if (task) return run_task(task);
  wake_.notify_one();
}

void TaskPool::work() {
  // Named for thread listings (top -H, bench/idle.py).
  pthread_setname_np(pthread_self(), "tasks");
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) {
        --live_workers_;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    run_task(task);
  }
}

}  // namespace hv::runtime
