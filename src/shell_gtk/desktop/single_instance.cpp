#include "shell_gtk/desktop/single_instance.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "shell_gtk/cancelled.h"
#include "shell_gtk/desktop/activation.h"

namespace hv::shell::gtk {
namespace {

// The application as the session knows it, carrying the launcher's activation
// token from a second launch to the running instance in the request's
// platform data, under the keys GTK's own applications use.
constexpr const char* kActivationTokenKey = "activation-token";
constexpr const char* kStartupIdKey = "desktop-startup-id";

GApplicationClass* parent_class = nullptr;

// In the second launch: its own environment's tokens go along.
void add_platform_data(GApplication* application, GVariantBuilder* builder) {
  parent_class->add_platform_data(application, builder);
  if (const char* token = g_getenv(kActivationTokenVariable))
    g_variant_builder_add(builder, "{sv}", kActivationTokenKey, g_variant_new_string(token));
  if (const char* startup_id = g_getenv(kStartupIdVariable))
    g_variant_builder_add(builder, "{sv}", kStartupIdKey, g_variant_new_string(startup_id));
}

// In the running instance, before the request is acted on.
void before_emit(GApplication* application, GVariant* platform_data) {
  parent_class->before_emit(application, platform_data);
  const char* token = nullptr;
  if (g_variant_lookup(platform_data, kActivationTokenKey, "&s", &token) ||
      g_variant_lookup(platform_data, kStartupIdKey, "&s", &token)) {
    use_activation_token(token);
  }
}

void class_init(gpointer type, gpointer) {
  parent_class = static_cast<GApplicationClass*>(g_type_class_peek_parent(type));
  auto* application_class = static_cast<GApplicationClass*>(type);
  application_class->add_platform_data = add_platform_data;
  application_class->before_emit = before_emit;
}

GType instance_application_type() {
  static const GType type =
      g_type_register_static_simple(G_TYPE_APPLICATION, "HvInstanceApplication", sizeof(GApplicationClass),
                                    class_init, sizeof(GApplication), nullptr, G_TYPE_FLAG_FINAL);
  return type;
}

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
  if (cancelled(error)) {
    return Error{"the running instance of " + id + " did not answer within " + std::to_string(wait.count()) +
                 " s; it may be stuck: end it, then start the program again"};
  }
  return Error{"cannot reach the running instance of " + id + ": " + error->message};
}

}  // namespace

Result<Instance> claim_instance(const std::string& id, std::chrono::seconds answer_wait,
                                const std::string& address) {
  GObjectPtr<GApplication> application(
      G_APPLICATION(g_object_new(instance_application_type(), "application-id", id.c_str(), "flags",
                                 G_APPLICATION_HANDLES_OPEN, nullptr)));
  {
    Deadline deadline(answer_wait);
    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application.get(), deadline.cancellable(), &error)) {
      return failure(id, answer_wait, error);
    }
  }
  if (!g_application_get_is_remote(application.get())) return Instance{std::move(application), false};

  // The request is only sent here; the running instance acts on it by itself.
  if (address.empty()) {
    g_application_activate(application.get());
  } else {
    GObjectPtr<GFile> file(g_file_new_for_uri(address.c_str()));
    GFile* files[] = {file.get()};
    g_application_open(application.get(), files, 1, "");
  }
  if (GDBusConnection* bus = g_application_get_dbus_connection(application.get())) {
    Deadline deadline(answer_wait);
    g_autoptr(GError) error = nullptr;
    if (!g_dbus_connection_flush_sync(bus, deadline.cancellable(), &error))
      return failure(id, answer_wait, error);
  }
  return Instance{nullptr, true};
}

}  // namespace hv::shell::gtk
