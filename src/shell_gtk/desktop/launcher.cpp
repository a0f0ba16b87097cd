/*
 * Collects the unread count of the followed pages and broadcasts it on the session bus. Titles,
 * newly committed pages and the badge command update one shared counter, which tells whether the
 * count changed; only then is the paced action notified, and it runs send() with whatever count
 * holds by that time. The signal handlers carry a bare pointer to the launcher, so they are
 * disconnected when either the view or the launcher goes first.
 */
#include "shell_gtk/desktop/launcher.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell/bridge_access.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
constexpr std::chrono::milliseconds kUpdateInterval{250};

// Docks match the signal by the entry's address, not the sender or the path;
// the path only has to be the program's own.
std::string object_path(const std::string& application_id) {
  std::string path = "/" + application_id + "/LauncherEntry";
  // Neither character is allowed in a D-Bus object path: "org.example.my-app" becomes
  // "/org/example/my/app/LauncherEntry".
  for (char& c : path) {
    if (c == '.' || c == '-') c = '/';
  }
  return path;
}

}  // namespace

Launcher::Launcher(GDBusConnection* bus, const std::string& application_id)
    : bus_(retain(bus)),
      entry_uri_("application://" + application_id + ".desktop"),
      object_path_(object_path(application_id)),
      update_(kUpdateInterval, "sending the unread count to the launcher", [this] { send(); }) {}

Launcher::~Launcher() {
  for (auto& followed : followed_) g_signal_handlers_disconnect_by_data(followed.view.get(), this);
}

void Launcher::follow_page(WebKitWebView* view, std::string start_url) {
  followed_.push_back({retain(view), url_host(start_url)});
  g_signal_connect(view, "notify::title", G_CALLBACK(title_cb), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), this);
  g_signal_connect(view, "destroy", G_CALLBACK(view_destroyed_cb), this);
}

void Launcher::view_destroyed_cb(GtkWidget* view, gpointer self) {
  guard_callback("forgetting a closed page", [&] {
    auto& launcher = *static_cast<Launcher*>(self);
    // Needed here, since the destructor reaches only views still in the list and this one leaves
    // it next.
    g_signal_handlers_disconnect_by_data(view, self);
    std::erase_if(launcher.followed_, [&](const auto& f) { return GTK_WIDGET(f.view.get()) == view; });
  });
}

void Launcher::title_cb(WebKitWebView* view, GParamSpec*, gpointer self) {
  guard_callback("counting the unread items of the title", [&] {
    auto& launcher = *static_cast<Launcher*>(self);
    const char* title = webkit_web_view_get_title(view);
    if (launcher.unread_.title_changed(title ? title : "")) launcher.update_.changed();
  });
}

void Launcher::load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  guard_callback("counting the unread items of a new page", [&] {
    // By this stage redirects are done and the view's address is that of the new page.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& launcher = *static_cast<Launcher*>(self);
    auto followed =
        std::ranges::find_if(launcher.followed_, [&](const auto& f) { return f.view.get() == view; });
    const char* uri = webkit_web_view_get_uri(view);
    // The start host must exist, or two addresses without one would compare equal. With a start
    // page on mail.example.com, a sign-in page on login.example.com gives false.
    const bool site =
        followed != launcher.followed_.end() && followed->host && uri && url_host(uri) == followed->host;
    if (launcher.unread_.document_shown(site)) launcher.update_.changed();
  });
}

void Launcher::set_badge(CommandCall call) {
  auto count = decode_badge_args(call.args);
  if (!count) return call.reply(count.error().message);
  if (unread_.badge_set(*count)) update_.changed();
  // Replies without waiting for send(), so the page is not told whether the count reached a dock.
  call.reply(std::nullopt);
}

void Launcher::send() {
  if (!bus_) return;
  const auto count = unread_.count();
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // No count goes out as 0 with count-visible false, so that a number shown earlier can go away; a
  // count of 3 goes out as 3 and true.
  g_variant_builder_add(&properties, "{sv}", "count",
                        g_variant_new_int64(static_cast<gint64>(count.value_or(0))));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count.has_value()));
  g_autoptr(GError) error = nullptr;
  if (!g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(), kInterface, "Update",
                                     g_variant_new("(sa{sv})", entry_uri_.c_str(), &properties), &error)) {
    warn(std::string("cannot send the unread count to the launcher: ") + error->message);
  }
}

}  // namespace hv::shell::gtk
