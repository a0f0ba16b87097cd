/*
 * Shows a page's notifications through the desktop's notification server over D-Bus and carries
 * clicks and closings back to the page. Each notification gets a local key and an entry in shown_
 * at once. The first one starts connecting to the session bus, and those that arrive meanwhile
 * queue until it is there. The server's own id comes later, with the reply to Notify, and from
 * then on the server's signals are matched to entries by that id. Calls whose callbacks use the
 * object share one cancellable, which the destructor cancels.
 */
#include "shell_gtk/notifications.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>

#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell_gtk/activation.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The size of the product icon sent along; servers scale it to their own.
constexpr int kIconSize = 128;

// Callbacks test this before they touch their object: the destructor cancels, so a cancelled
// result can arrive when the object is already gone.
bool cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// The product icon as the "image-data" hint wants it: the window icon set at
// start-up, so there is no icon file to install.
GVariant* product_icon() {
  GList* icons = gtk_window_get_default_icon_list();
  GdkPixbuf* chosen = nullptr;
  for (GList* item = icons; item; item = item->next) {
    auto* icon = GDK_PIXBUF(item->data);
    // The first icon stands in until one 128 pixels wide turns up: widths 64, 128, 48 end with the
    // 128 one, widths 64, 48 with the 64 one.
    if (!chosen || gdk_pixbuf_get_width(icon) == kIconSize) chosen = icon;
  }
  GVariant* image = nullptr;
  if (chosen) {
    GBytes* pixels = gdk_pixbuf_read_pixel_bytes(chosen);
    image = g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(chosen), gdk_pixbuf_get_height(chosen),
                          gdk_pixbuf_get_rowstride(chosen), gdk_pixbuf_get_has_alpha(chosen),
                          gdk_pixbuf_get_bits_per_sample(chosen), gdk_pixbuf_get_n_channels(chosen),
                          g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, pixels, TRUE));
    // The variant keeps its own reference to the bytes.
    g_bytes_unref(pixels);
  }
  // Frees the list alone; the icons in it still belong to GTK.
  g_list_free(icons);
  return image;
}

// Carries the key and not a pointer to the entry, because the page may close the notification, and
// so erase the entry, before the server replies. notify_done_cb frees it, also after a
// cancellation.
struct NotifyCall {
  DesktopNotifications* self;
  std::uint64_t key;
};

}  // namespace

DesktopNotifications::DesktopNotifications(std::string app_name)
    : app_name_(std::move(app_name)), cancellable_(g_cancellable_new()) {}

DesktopNotifications::~DesktopNotifications() {
  // Pending callbacks still run after this, but see the cancellation and return without using the
  // object.
  g_cancellable_cancel(cancellable_.get());
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  // The page may keep a notification alive for longer than this object, and its "closed" handler
  // holds a bare pointer to it.
  for (auto& [key, shown] : shown_) g_signal_handlers_disconnect_by_data(shown.notification.get(), this);
}

void DesktopNotifications::show(WebKitNotification* notification, std::function<void()> present) {
  const auto key = next_key_++;
  g_signal_connect(notification, "closed", G_CALLBACK(page_closed_cb), this);
  shown_.emplace(key, Shown{retain(notification), std::move(present)});
  if (bus_) return send(key);
  waiting_for_bus_.push_back(key);
  // One connection attempt serves all that wait. After a failed attempt the flag is false again,
  // so the next notification tries anew.
  if (connecting_) return;
  connecting_ = true;
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), bus_ready_cb, this);
}

void DesktopNotifications::bus_ready_cb(GObject*, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (cancelled(error)) return;
  guard_callback("connecting to the session bus", [&] {
    auto& notifications = *static_cast<DesktopNotifications*>(self);
    notifications.connecting_ = false;
    auto waiting = std::move(notifications.waiting_for_bus_);
    notifications.waiting_for_bus_.clear();
    if (!bus) {
      warn(std::string("notifications cannot be shown, no session bus: ") + error->message);
      for (auto key : waiting) {
        // The page may have closed it while it waited, which erased its entry but left its key in
        // the queue; send makes the same check.
        auto found = notifications.shown_.find(key);
        if (found == notifications.shown_.end()) continue;
        g_signal_handlers_disconnect_by_data(found->second.notification.get(), self);
        notifications.shown_.erase(found);
      }
      return;
    }
    notifications.bus_.reset(bus);
    // Subscribed before the first send, so that no signal about a notification sent here is
    // missed.
    notifications.subscription_ =
        g_dbus_connection_signal_subscribe(bus, kBusName, kInterface, nullptr, kPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, signal_cb, self, nullptr);
    for (auto key : waiting) notifications.send(key);
  });
}

void DesktopNotifications::send(std::uint64_t key) {
  auto found = shown_.find(key);
  if (found == shown_.end()) return;
  WebKitNotification* notification = found->second.notification.get();
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // "default" is the action of a click on the notification itself.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The builder takes over the new variant; without a window icon the hint is left out.
  if (GVariant* icon = product_icon()) g_variant_builder_add(&hints, "{sv}", "image-data", icon);
  const char* body = webkit_notification_get_body(notification);
  // The 0 asks for a new notification instead of replacing one, and the -1 leaves the time it
  // stays up to the server. Building the tuple also uses up both builders.
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0U, "", webkit_notification_get_title(notification),
                    body ? body : "", &actions, &hints, -1);
  g_dbus_connection_call(bus_.get(), kBusName, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), notify_done_cb,
                         new NotifyCall{this, key});
}

void DesktopNotifications::notify_done_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
  g_autoptr(GError) error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) return;
  guard_callback("showing a notification", [&] {
    auto& notifications = *call->self;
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
    if (found == notifications.shown_.end()) return notifications.close_on_server(server_id);
    // Until this is set the id is 0, and page_closed_cb has nothing to close on the server; the
    // branch above then does it when the reply comes.
    found->second.server_id = server_id;
  });
}

void DesktopNotifications::signal_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* name, GVariant* parameters, gpointer self) {
  guard_callback("a notification server signal", [&] {
    auto& notifications = *static_cast<DesktopNotifications*>(self);
    std::uint32_t server_id = 0;
    // The type is checked before unpacking because g_variant_get requires the value to match its
    // format string.
    if (g_strcmp0(name, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const char* action = nullptr;
      g_variant_get(parameters, "(u&s)", &server_id, &action);
      auto found = notifications.find_server_id(server_id);
      if (found == notifications.shown_.end() || g_strcmp0(action, "default") != 0) return;
      // Holds its own reference, as present runs outside code that may lead to the entry being
      // erased. The window is presented before the page hears of the click.
      auto notification = retain(found->second.notification.get());
      if (found->second.present) found->second.present();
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
      // Moved out so that it outlives the entry. The handler goes before the close below, which
      // emits "closed" and would otherwise call page_closed_cb for an entry that no longer exists.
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
      // Read before the erase, which invalidates the iterator.
      const auto server_id = found->second.server_id;
      notifications.shown_.erase(found);
      if (server_id != 0) notifications.close_on_server(server_id);
      return;
    }
  });
}

// Passes no cancellable and no callback, so destroying the object does not cancel the request, and
// a failure is ignored.
void DesktopNotifications::close_on_server(std::uint32_t server_id) {
  g_dbus_connection_call(bus_.get(), kBusName, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

std::map<std::uint64_t, DesktopNotifications::Shown>::iterator DesktopNotifications::find_server_id(
    std::uint32_t server_id) {
  // An id of 0 marks an entry still without a reply and never matches: with ids 0 and 7 shown, 7
  // finds the second and 0 finds nothing.
  for (auto found = shown_.begin(); found != shown_.end(); ++found) {
    if (server_id != 0 && found->second.server_id == server_id) return found;
  }
  return shown_.end();
}

}  // namespace hv::shell::gtk
