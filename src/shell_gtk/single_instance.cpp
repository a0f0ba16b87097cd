#include "shell_gtk/single_instance.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace hv::shell::gtk {
namespace {

// A cancellable that a thread of its own cancels when the wait runs out before
// the object goes: the blocking D-Bus calls cannot be timed from the main loop.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds wait)
      : cancellable_(g_cancellable_new()), thread_([this, wait] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_for(lock, wait, [this] { return done_; }))
            g_cancellable_cancel(cancellable_.get());
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    thread_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_.get(); }

 private:
  GObjectPtr<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;  // last: it uses the members above
};

Error failure(const std::string& id, std::chrono::seconds wait, const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return Error{"the running instance of " + id + " did not answer within " + std::to_string(wait.count()) +
                 " s; it may be stuck: end it, then start the program again"};
  }
  return Error{"cannot reach the running instance of " + id + ": " + error->message};
}

}  // namespace

Result<Instance> claim_instance(const std::string& id, std::chrono::seconds answer_wait) {
  GObjectPtr<GApplication> application(g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  {
    Deadline deadline(answer_wait);
    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application.get(), deadline.cancellable(), &error)) {
      return failure(id, answer_wait, error);
    }
  }
  if (!g_application_get_is_remote(application.get())) return Instance{std::move(application), false};

  // The request is only sent here; the running instance acts on it by itself.
  g_application_activate(application.get());
  if (GDBusConnection* bus = g_application_get_dbus_connection(application.get())) {
    Deadline deadline(answer_wait);
    g_autoptr(GError) error = nullptr;
    if (!g_dbus_connection_flush_sync(bus, deadline.cancellable(), &error))
      return failure(id, answer_wait, error);
  }
  return Instance{nullptr, true};
}

}  // namespace hv::shell::gtk
