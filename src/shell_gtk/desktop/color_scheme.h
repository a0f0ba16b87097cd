#pragma once

// Dark or light as the desktop says: the settings portal's colour scheme,
// read once at start and followed while the program runs, sets GTK's
// dark-theme preference, which the window chrome and WebKit (the pages'
// `prefers-color-scheme`) both follow. Without a portal nothing changes.

#include <gio/gio.h>

#include <optional>

#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/paced_action.h"

namespace hv::shell::gtk {

class DesktopColorScheme {
 public:
  // GTK must be initialised. Only asks the portal here and returns at once:
  // the first page must never wait on the bus, so it may paint light once.
  // `bus` may be null (no session bus): then nothing happens.
  explicit DesktopColorScheme(GDBusConnection* bus);
  ~DesktopColorScheme();
  DesktopColorScheme(const DesktopColorScheme&) = delete;
  DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

 private:
  static void read_done_cb(GObject* source, GAsyncResult* result, gpointer self);
  static void setting_changed_cb(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* name, GVariant* parameters,
                                 gpointer self);
  // Takes the portal's value; GTK follows it at the pace below.
  void take(GVariant* value);
  void apply();

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> cancellable_;
  guint subscription_ = 0;
  // GTK's own preference (settings.ini), kept while the desktop states none.
  bool gtk_prefers_dark_ = false;
  // What the portal said last, and what GTK was told: each change reloads
  // the theme, so an unchanged value is not passed on, and a flood of
  // changes reaches GTK a few times a second.
  std::optional<bool> wanted_dark_;
  bool applied_dark_ = false;
  PacedAction apply_;
};

}  // namespace hv::shell::gtk
