#pragma once

// Web notifications as desktop notifications: sent to the session's
// notification server over D-Bus with the product's name and icon. A click
// presents the page's window and reaches the page's onclick; a notification
// closed on the desktop reaches its onclose. A few stay on the desktop at
// most, and one call at a time is on its way to the server.

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

class DesktopNotifications {
 public:
  explicit DesktopNotifications(std::string app_name);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows the page's notification; `present` brings its window forward when
  // the notification is clicked. The session bus is reached only now, so a
  // program whose pages never notify never connects.
  void show(WebKitNotification* notification, std::function<void()> present);

 private:
  struct Shown {
    GObjectPtr<WebKitNotification> notification;
    std::function<void()> present;
    std::uint32_t server_id = 0;  // 0 until the server has answered
  };

  static void bus_ready_cb(GObject* source, GAsyncResult* result, gpointer self);
  static void capabilities_cb(GObject* source, GAsyncResult* result, gpointer self);
  static void notify_done_cb(GObject* source, GAsyncResult* result, gpointer data);
  static void signal_cb(GDBusConnection* connection, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* name, GVariant* parameters, gpointer self);
  static void page_closed_cb(WebKitNotification* notification, gpointer self);

  void send_next();
  void close_oldest();
  void drop_unsent();
  void close_on_server(std::uint32_t server_id);
  std::map<std::uint64_t, Shown>::iterator find_server_id(std::uint32_t server_id);

  std::string app_name_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> bus_;
  bool connecting_ = false;  // until the bus and the server's capabilities are known
  bool ready_ = false;
  bool body_markup_ = true;  // the server reads the body as markup
  bool sending_ = false;     // a Notify call is on its way
  GVariant* icon_ = nullptr;
  guint subscription_ = 0;
  std::uint64_t next_key_ = 1;
  std::map<std::uint64_t, Shown> shown_;  // by our own key, in order
  std::deque<std::uint64_t> unsent_;      // keys of shown_ waiting for their call, in order
};

}  // namespace hv::shell::gtk
