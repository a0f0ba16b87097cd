#pragma once

// Web notifications as desktop notifications. Where GNOME Shell lists them
// (it owns org.gtk.Notifications), they go as the application's own, which
// the shell shows under the app and whose click it hands to the running
// application (ActivateAction) with the focus it grants; elsewhere, or when
// the shell does not know the app (no desktop entry installed), they go to
// the freedesktop notification server with the product's name and icon. A
// click presents the page's window and reaches the page's onclick; a
// notification closed on the desktop reaches its onclose. A few stay on the
// desktop at most, and one call at a time is on its way to the server.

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
  // `application` is the application as the session knows it (its id names
  // the desktop entry), or null: the notifications then go to the
  // freedesktop server only.
  DesktopNotifications(std::string app_name, GApplication* application);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // What a notification does with its page's window.
  struct PageWindow {
    std::function<void()> present;        // when the notification is clicked
    std::function<void()> ask_attention;  // when it reaches a server that does not list it under the app
  };

  // Shows the page's notification. The session bus is reached only now, so a
  // program whose pages never notify never connects.
  void show(WebKitNotification* notification, PageWindow window);

 private:
  enum class Route { Unknown, Shell, Freedesktop };

  struct Shown {
    GObjectPtr<WebKitNotification> notification;
    PageWindow window;
    std::uint32_t server_id = 0;  // the freedesktop server's, 0 until it has answered
    bool on_shell = false;        // the shell has taken it
  };

  static void bus_ready_cb(GObject* source, GAsyncResult* result, gpointer self);
  static void shell_owner_cb(GObject* source, GAsyncResult* result, gpointer self);
  static void capabilities_cb(GObject* source, GAsyncResult* result, gpointer self);
  static void notify_done_cb(GObject* source, GAsyncResult* result, gpointer data);
  static void shell_done_cb(GObject* source, GAsyncResult* result, gpointer data);
  static void shell_clicked_cb(GSimpleAction* action, GVariant* key, gpointer self);
  static void signal_cb(GDBusConnection* connection, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* name, GVariant* parameters, gpointer self);
  static void page_closed_cb(WebKitNotification* notification, gpointer self);

  void use_freedesktop();
  void send_next();
  void send_to_shell(std::uint64_t key, Shown& shown);
  void send_to_freedesktop(std::uint64_t key, Shown& shown);
  void close_oldest();
  void drop_unsent();
  void close_on_server(std::uint64_t key, const Shown& shown);
  void close_on_freedesktop(std::uint32_t server_id);
  std::map<std::uint64_t, Shown>::iterator find_server_id(std::uint32_t server_id);

  std::string app_name_;
  GObjectPtr<GApplication> application_;
  GObjectPtr<GSimpleAction> click_action_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> bus_;
  Route route_ = Route::Unknown;
  bool connecting_ = false;  // until the bus and the route (with the server's capabilities) are known
  bool ready_ = false;
  bool shell_present_ = false;  // GNOME Shell lists notifications
  bool body_markup_ = true;     // the server reads the body as markup
  bool sending_ = false;        // a Notify call is on its way
  GVariant* icon_ = nullptr;
  guint subscription_ = 0;
  std::uint64_t next_key_ = 1;
  std::map<std::uint64_t, Shown> shown_;  // by our own key, in order
  std::deque<std::uint64_t> unsent_;      // keys of shown_ waiting for their call, in order
};

}  // namespace hv::shell::gtk
