#pragma once

// The program's entry in the desktop's launcher (dock, task bar): the unread
// count of the page, sent as the LauncherEntry D-Bus signal that KDE Plasma,
// Ubuntu's dock, Dash to Dock, Plank and others show on the entry's icon.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/builder.h"
#include "shell/unread_count.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/paced_action.h"

namespace hv::shell::gtk {

// The command the page's navigator.setAppBadge and clearAppBadge send.
inline constexpr const char* kSetAppBadgeCommand = "set_app_badge";

class Launcher {
 public:
  // `bus` may be null (no session bus): the count then goes nowhere.
  // `application_id` names the desktop entry.
  Launcher(GDBusConnection* bus, const std::string& application_id);
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Counts the number the title of `view`'s page starts with ("(3) Inbox"),
  // for the pages of `start_url`'s host (shell/unread_count.h), until the
  // view is destroyed.
  void follow_page(WebKitWebView* view, std::string start_url);
  // Serves the page's badge command and replies.
  void set_badge(CommandCall call);

 private:
  struct Followed {
    GObjectPtr<WebKitWebView> view;
    std::optional<std::string> host;  // the start address's
  };

  static void title_cb(WebKitWebView* view, GParamSpec* property, gpointer self);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void view_destroyed_cb(GtkWidget* view, gpointer self);
  void send();

  GObjectPtr<GDBusConnection> bus_;
  std::vector<Followed> followed_;
  std::string entry_uri_;
  std::string object_path_;
  UnreadCount unread_;
  // A page may change its title or badge without end: the docks hear of it
  // a few times a second, the last count always.
  PacedAction update_;
};

}  // namespace hv::shell::gtk
