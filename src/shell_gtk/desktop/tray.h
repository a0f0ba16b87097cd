#pragma once

// The program's icon in the desktop's tray: a StatusNotifierItem with a small
// menu (Show/Hide, Quit), shown while a StatusNotifier host is on the session
// bus. Written over GDBus rather than with a tray library: it is two D-Bus
// objects, sends the compiled-in icon as pixels (no icon file to install),
// loads nothing at start-up, and shows nothing where no host is (the library
// falls back to an old-style X11 tray icon there).

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

class Tray {
 public:
  struct Actions {
    std::function<GtkWindow*()> window;  // the window Show/Hide acts on, or null
    std::function<void()> quit;
  };

  // Waits for a host without blocking; `bus` may be null (no tray then).
  Tray(GDBusConnection* bus, std::string id, std::string title, Actions actions);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // A host shows the icon: closing the window hides it to the tray.
  bool shown() const { return registered_; }
  // Hides `window` to the tray; when the tray's host goes, it comes back
  // minimised, so that it is never left with no way back.
  void hide_window(GtkWindow* window);
  // The menu's Show/Hide item follows `window`'s visibility, until the window
  // is destroyed.
  void follow_window(GtkWindow* window);

 private:
  static void visibility_cb(GObject* window, GParamSpec* property, gpointer self);
  static void window_destroyed_cb(GtkWidget* window, gpointer self);
  static void watcher_appeared_cb(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);
  static void watcher_vanished_cb(GDBusConnection* bus, const gchar* name, gpointer self);
  static void host_registered_cb(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* name, GVariant* parameters,
                                 gpointer self);
  static void host_unregistered_cb(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* name, GVariant* parameters,
                                   gpointer self);
  static void host_checked_cb(GObject* source, GAsyncResult* result, gpointer self);
  static void registered_cb(GObject* source, GAsyncResult* result, gpointer self);
  static void item_call_cb(GDBusConnection* bus, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* item_property_cb(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                    const gchar* interface, const gchar* property, GError** error,
                                    gpointer self);
  static void menu_call_cb(GDBusConnection* bus, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* menu_property_cb(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                    const gchar* interface, const gchar* property, GError** error,
                                    gpointer self);

  void register_with_watcher();
  void check_host();
  void host_gone();
  void toggle_window();
  void menu_event(int id, const char* event);
  bool window_visible() const;
  GVariant* layout() const;
  GVariant* item_properties(int id) const;

  GObjectPtr<GDBusConnection> bus_;
  std::string id_;
  std::string title_;
  Actions actions_;
  GObjectPtr<GCancellable> cancellable_;
  std::vector<GObjectPtr<GtkWindow>> followed_;
  guint watch_ = 0;
  guint host_subscription_ = 0;
  guint host_gone_subscription_ = 0;
  guint item_object_ = 0;
  guint menu_object_ = 0;
  guint revision_ = 1;
  bool registered_ = false;
};

}  // namespace hv::shell::gtk
