#include "shell_gtk/desktop/notifications.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/callback_guard.h"
#include "base/utf8.h"
#include "base/warn.h"
#include "shell_gtk/cancelled.h"
#include "shell_gtk/desktop/activation.h"

namespace hv::shell::gtk {
namespace {

// GNOME Shell's own list of applications' notifications.
constexpr const char* kShellName = "org.gtk.Notifications";
constexpr const char* kShellPath = "/org/gtk/Notifications";
// The application's action the shell activates on a click, with the key.
constexpr const char* kClickAction = "page-notification-clicked";
constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The size of the product icon sent along; servers scale it to their own.
constexpr int kIconSize = 128;
// At most this many of the program's notifications stay on the desktop; a
// newer one closes the oldest, so that a page flooding the desktop costs no
// more than a few.
constexpr std::size_t kLiveLimit = 8;
// Longer texts are cut: a desktop notification shows a line of title and a
// few lines of body, and the bus need not carry a page's megabytes.
constexpr std::size_t kTitleLimit = 200;
constexpr std::size_t kBodyLimit = 1000;

std::string cut(const char* text, std::size_t limit) {
  std::string_view whole = text ? text : "";
  if (whole.size() <= limit) return std::string(whole);
  return std::string(utf8_cut(whole, limit)) + "\u2026";
}

// The product icon as the "image-data" hint wants it: the window icon set at
// start-up, so there is no icon file to install. Floating, or null.
GVariant* product_icon() {
  GList* icons = gtk_window_get_default_icon_list();
  GdkPixbuf* chosen = nullptr;
  for (GList* item = icons; item; item = item->next) {
    auto* icon = GDK_PIXBUF(item->data);
    if (!chosen || gdk_pixbuf_get_width(icon) == kIconSize) chosen = icon;
  }
  GVariant* image = nullptr;
  if (chosen) {
    GBytes* pixels = gdk_pixbuf_read_pixel_bytes(chosen);
    image = g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(chosen), gdk_pixbuf_get_height(chosen),
                          gdk_pixbuf_get_rowstride(chosen), gdk_pixbuf_get_has_alpha(chosen),
                          gdk_pixbuf_get_bits_per_sample(chosen), gdk_pixbuf_get_n_channels(chosen),
                          g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, pixels, TRUE));
    g_bytes_unref(pixels);
  }
  g_list_free(icons);
  return image;
}

struct NotifyCall {
  DesktopNotifications* self;
  std::uint64_t key;
};

}  // namespace

DesktopNotifications::DesktopNotifications(std::string app_name, GApplication* application)
    : app_name_(std::move(app_name)), application_(retain(application)), cancellable_(g_cancellable_new()) {
  if (!application_) return;
  click_action_.reset(g_simple_action_new(kClickAction, G_VARIANT_TYPE_UINT64));
  g_signal_connect(click_action_.get(), "activate", G_CALLBACK(shell_clicked_cb), this);
  g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(click_action_.get()));
}

DesktopNotifications::~DesktopNotifications() {
  g_cancellable_cancel(cancellable_.get());
  if (click_action_) {
    g_action_map_remove_action(G_ACTION_MAP(application_.get()), kClickAction);
    g_signal_handlers_disconnect_by_data(click_action_.get(), this);
  }
  // The shell keeps the application's notifications, also across its own
  // restarts, and a click on one would start nothing: they go with the program.
  bool withdrawn = false;
  for (auto& [key, shown] : shown_) {
    if (!shown.on_shell) continue;
    close_on_server(key, shown);
    withdrawn = true;
  }
  if (withdrawn) g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  if (icon_) g_variant_unref(icon_);
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  for (auto& [key, shown] : shown_) g_signal_handlers_disconnect_by_data(shown.notification.get(), this);
}

void DesktopNotifications::show(WebKitNotification* notification, PageWindow window) {
  if (shown_.size() >= kLiveLimit) close_oldest();
  const auto key = next_key_++;
  g_signal_connect(notification, "closed", G_CALLBACK(page_closed_cb), this);
  shown_.emplace(key, Shown{retain(notification), std::move(window)});
  unsent_.push_back(key);
  if (ready_) return send_next();
  if (connecting_) return;
  connecting_ = true;
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), bus_ready_cb, this);
}

void DesktopNotifications::close_oldest() {
  auto oldest = shown_.begin();
  auto notification = std::move(oldest->second.notification);
  close_on_server(oldest->first, oldest->second);
  std::erase(unsent_, oldest->first);
  shown_.erase(oldest);
  g_signal_handlers_disconnect_by_data(notification.get(), this);
  // The page hears onclose, as when the user dismisses it.
  webkit_notification_close(notification.get());
}

void DesktopNotifications::bus_ready_cb(GObject*, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (cancelled(error)) return;
  guard_callback("connecting to the session bus", [&] {
    auto& notifications = *static_cast<DesktopNotifications*>(self);
    if (!bus) {
      notifications.connecting_ = false;
      warn(std::string("notifications cannot be shown, no session bus: ") + error->message);
      notifications.drop_unsent();
      return;
    }
    notifications.bus_.reset(bus);
    // Only a registered application hears the shell's clicks.
    GApplication* application = notifications.application_.get();
    if (!application || !g_application_get_is_registered(application) ||
        g_application_get_is_remote(application))
      return notifications.use_freedesktop();
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", kShellName), G_VARIANT_TYPE("(b)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, notifications.cancellable_.get(), shell_owner_cb,
                           self);
  });
}

void DesktopNotifications::shell_owner_cb(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) return;
  guard_callback("looking for GNOME Shell's notifications", [&] {
    auto& notifications = *static_cast<DesktopNotifications*>(self);
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply, "(b)", &owned);
    notifications.shell_present_ = owned;
    if (!owned) return notifications.use_freedesktop();
    notifications.route_ = Route::Shell;
    notifications.connecting_ = false;
    notifications.ready_ = true;
    notifications.send_next();
  });
}

void DesktopNotifications::use_freedesktop() {
  route_ = Route::Freedesktop;
  connecting_ = true;
  ready_ = false;
  if (subscription_ == 0) {
    subscription_ =
        g_dbus_connection_signal_subscribe(bus_.get(), kBusName, kInterface, nullptr, kPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, signal_cb, this, nullptr);
  }
  g_dbus_connection_call(bus_.get(), kBusName, kPath, kInterface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         capabilities_cb, this);
}

void DesktopNotifications::capabilities_cb(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) return;
  guard_callback("asking the notification server what it shows", [&] {
    auto& notifications = *static_cast<DesktopNotifications*>(self);
    notifications.connecting_ = false;
    // A server that does not say is taken to read markup: the body is escaped.
    if (reply) {
      g_autofree const char** capabilities = nullptr;
      g_variant_get(reply, "(^a&s)", &capabilities);
      notifications.body_markup_ = g_strv_contains(capabilities, "body-markup");
      g_variant_unref(reply);
    }
    notifications.ready_ = true;
    notifications.send_next();
  });
}

void DesktopNotifications::drop_unsent() {
  for (auto key : unsent_) {
    auto found = shown_.find(key);
    if (found == shown_.end()) continue;
    g_signal_handlers_disconnect_by_data(found->second.notification.get(), this);
    shown_.erase(found);
  }
  unsent_.clear();
}

// One call at a time: a flood waits here, bounded by the live limit, instead
// of piling up on the bus.
void DesktopNotifications::send_next() {
  if (sending_ || unsent_.empty()) return;
  const auto key = unsent_.front();
  unsent_.pop_front();
  auto found = shown_.find(key);
  if (found == shown_.end()) return send_next();
  sending_ = true;
  if (route_ == Route::Shell) return send_to_shell(key, found->second);
  send_to_freedesktop(key, found->second);
}

void DesktopNotifications::send_to_shell(std::uint64_t key, Shown& shown) {
  WebKitNotification* notification = shown.notification.get();
  // The shell shows the body as text, and the application's icon beside it.
  const auto title = cut(webkit_notification_get_title(notification), kTitleLimit);
  const auto body = cut(webkit_notification_get_body(notification), kBodyLimit);
  const auto action = std::string("app.") + kClickAction;
  GVariantBuilder fields;
  g_variant_builder_init(&fields, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&fields, "{sv}", "title", g_variant_new_string(title.c_str()));
  if (!body.empty()) g_variant_builder_add(&fields, "{sv}", "body", g_variant_new_string(body.c_str()));
  g_variant_builder_add(&fields, "{sv}", "default-action", g_variant_new_string(action.c_str()));
  g_variant_builder_add(&fields, "{sv}", "default-action-target", g_variant_new_uint64(key));
  g_dbus_connection_call(bus_.get(), kShellName, kShellPath, kShellName, "AddNotification",
                         g_variant_new("(ssa{sv})", g_application_get_application_id(application_.get()),
                                       std::to_string(key).c_str(), &fields),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), shell_done_cb,
                         new NotifyCall{this, key});
}

void DesktopNotifications::send_to_freedesktop(std::uint64_t key, Shown& shown) {
  WebKitNotification* notification = shown.notification.get();
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // "default" is the action of a click on the notification itself.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Made once and shared by every call.
  if (!icon_ && (icon_ = product_icon())) g_variant_ref_sink(icon_);
  if (icon_) g_variant_builder_add(&hints, "{sv}", "image-data", icon_);
  const auto title = cut(webkit_notification_get_title(notification), kTitleLimit);
  auto body = cut(webkit_notification_get_body(notification), kBodyLimit);
  // A page's text is text: where the server reads the body as markup, a
  // link or an image of the page's must not become one.
  if (body_markup_) {
    GMallocPtr<char> escaped(g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size())));
    body = escaped.get();
  }
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0U, "", title.c_str(),
                                       body.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(bus_.get(), kBusName, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), notify_done_cb,
                         new NotifyCall{this, key});
  // GNOME Shell turns a window's request for attention into a notice of its
  // own ("… is ready"): there the notification is the one notice.
  if (!shell_present_ && shown.window.ask_attention) shown.window.ask_attention();
}

void DesktopNotifications::shell_done_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) return;
  guard_callback("showing a notification in GNOME Shell", [&] {
    auto& notifications = *call->self;
    notifications.sending_ = false;
    auto found = notifications.shown_.find(call->key);
    if (!reply) {
      // Most often the shell knows no desktop entry of the app's id (a
      // program not installed): the notification server shows them instead.
      warn(std::string("GNOME Shell did not take a notification, the notification server shows them: ") +
           error->message);
      if (found != notifications.shown_.end()) notifications.unsent_.push_front(call->key);
      return notifications.use_freedesktop();
    }
    if (found == notifications.shown_.end()) {
      // The page closed it while the shell was still taking it.
      Shown gone;
      gone.on_shell = true;
      notifications.close_on_server(call->key, gone);
    } else {
      found->second.on_shell = true;
    }
    notifications.send_next();
  });
}

void DesktopNotifications::shell_clicked_cb(GSimpleAction*, GVariant* key, gpointer self) {
  guard_callback("a click on a notification in GNOME Shell", [&] {
    auto& notifications = *static_cast<DesktopNotifications*>(self);
    auto found = notifications.shown_.find(g_variant_get_uint64(key));
    // The shell keeps notifications across its restarts: one of an earlier
    // run, or of a page gone since, brings the application forward as a
    // launch does.
    if (found == notifications.shown_.end() || !found->second.on_shell)
      return g_application_activate(notifications.application_.get());
    auto notification = std::move(found->second.notification);
    auto present = std::move(found->second.window.present);
    g_signal_handlers_disconnect_by_data(notification.get(), self);
    notifications.shown_.erase(found);
    // The shell has taken the notification off as it was clicked; the focus
    // it grants came with the request (the application's platform data).
    if (present) present();
    webkit_notification_clicked(notification.get());
    webkit_notification_close(notification.get());
  });
}

void DesktopNotifications::notify_done_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
  g_autoptr(GError) error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) return;
  guard_callback("showing a notification", [&] {
    auto& notifications = *call->self;
    notifications.sending_ = false;
    notifications.send_next();
    auto found = notifications.shown_.find(call->key);
    if (!reply) {
      warn(std::string("the notification server refused a notification: ") + error->message);
      if (found == notifications.shown_.end()) return;
      g_signal_handlers_disconnect_by_data(found->second.notification.get(), call->self);
      notifications.shown_.erase(found);
      return;
    }
    std::uint32_t server_id = 0;
    g_variant_get(reply, "(u)", &server_id);
    g_variant_unref(reply);
    // The page closed it while the server was still taking it.
    if (found == notifications.shown_.end()) return notifications.close_on_freedesktop(server_id);
    found->second.server_id = server_id;
  });
}

void DesktopNotifications::signal_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* name, GVariant* parameters, gpointer self) {
  guard_callback("a notification server signal", [&] {
    auto& notifications = *static_cast<DesktopNotifications*>(self);
    std::uint32_t server_id = 0;
    if (g_strcmp0(name, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const char* action = nullptr;
      g_variant_get(parameters, "(u&s)", &server_id, &action);
      auto found = notifications.find_server_id(server_id);
      if (found == notifications.shown_.end() || g_strcmp0(action, "default") != 0) return;
      auto notification = retain(found->second.notification.get());
      if (found->second.window.present) found->second.window.present();
      webkit_notification_clicked(notification.get());
    } else if (g_strcmp0(name, "ActivationToken") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      // Sent just before the click's ActionInvoked: the focus the click grants.
      const char* token = nullptr;
      g_variant_get(parameters, "(u&s)", &server_id, &token);
      if (notifications.find_server_id(server_id) != notifications.shown_.end()) use_activation_token(token);
    } else if (g_strcmp0(name, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      std::uint32_t reason = 0;
      g_variant_get(parameters, "(uu)", &server_id, &reason);
      auto found = notifications.find_server_id(server_id);
      if (found == notifications.shown_.end()) return;
      auto notification = std::move(found->second.notification);
      g_signal_handlers_disconnect_by_data(notification.get(), self);
      notifications.shown_.erase(found);
      // The page hears onclose, whether it timed out or the user dismissed it.
      webkit_notification_close(notification.get());
    }
  });
}

void DesktopNotifications::page_closed_cb(WebKitNotification* notification, gpointer self) {
  guard_callback("closing a notification", [&] {
    auto& notifications = *static_cast<DesktopNotifications*>(self);
    for (auto found = notifications.shown_.begin(); found != notifications.shown_.end(); ++found) {
      if (found->second.notification.get() != notification) continue;
      g_signal_handlers_disconnect_by_data(notification, self);
      notifications.close_on_server(found->first, found->second);
      std::erase(notifications.unsent_, found->first);
      notifications.shown_.erase(found);
      return;
    }
  });
}

void DesktopNotifications::close_on_server(std::uint64_t key, const Shown& shown) {
  if (shown.on_shell) {
    g_dbus_connection_call(bus_.get(), kShellName, kShellPath, kShellName, "RemoveNotification",
                           g_variant_new("(ss)", g_application_get_application_id(application_.get()),
                                         std::to_string(key).c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  } else if (shown.server_id != 0) {
    close_on_freedesktop(shown.server_id);
  }
}

void DesktopNotifications::close_on_freedesktop(std::uint32_t server_id) {
  g_dbus_connection_call(bus_.get(), kBusName, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

std::map<std::uint64_t, DesktopNotifications::Shown>::iterator DesktopNotifications::find_server_id(
    std::uint32_t server_id) {
  for (auto found = shown_.begin(); found != shown_.end(); ++found) {
    if (server_id != 0 && found->second.server_id == server_id) return found;
  }
  return shown_.end();
}

}  // namespace hv::shell::gtk
