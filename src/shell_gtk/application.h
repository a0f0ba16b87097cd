#pragma once

// The running application on GTK: the window table, the one web context, the
// hooks and handlers the program registered, and the event loop.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/app.h"
#include "shell/builder.h"
#include "shell_gtk/desktop/color_scheme.h"
#include "shell_gtk/desktop/launcher.h"
#include "shell_gtk/desktop/notifications.h"
#include "shell_gtk/desktop/tray.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/web/kept_cookies.h"
#include "shell_gtk/web/spell_checking.h"
#include "shell_gtk/web/web_downloads.h"
#include "shell_gtk/web_window.h"

namespace hv::shell::gtk {

class Application : public App {
 public:
  // GTK must be initialised already. `registered` is the application as the
  // session knows it (shell_gtk/single_instance.h), or null.
  Application(ApplicationParts parts, Context context, GObjectPtr<GApplication> registered);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Initialises the add-ons, runs the setup hook and the event loop until the
  // application quits, then hands the session cookies to their keeper, runs
  // the add-ons' exit hooks and closes every window, giving WebKit a moment
  // to write what it still holds.
  void run();

  std::shared_ptr<Window> find_window(std::string_view label) override;
  std::optional<std::filesystem::path> app_config_dir() override;
  Result<std::filesystem::path> download_dir() override;
  Result<std::shared_ptr<Window>> create_window(WindowSettings settings) override;
  void exit() override;

 private:
  static gboolean quit_cb(gpointer);
  static void activate_cb(GApplication* registered, gpointer self);
  static void open_cb(GApplication* registered, GFile** files, gint count, gchar* hint, gpointer self);
  // Without the web process extension, the first page load, loaded or failed,
  // says so in its window, and spell checking comes on then, as no document
  // can tell when the user edits.
  static void first_load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  WindowDescription describe_window(WindowSettings settings, std::variant<std::string, OpenedWindow> content);
  // A window for the page of `opener`, which asked for one; its view, for WebKit to fill.
  WebKitWebView* open_window(WebWindow& opener, bool blank);
  // The first of the live windows, those pages opened included, that `is` holds for.
  std::shared_ptr<WebWindow> live_window(const std::function<bool(const WebWindow&)>& is);
  // The live window whose view shows the page (webkit_web_view_get_page_id), or null.
  std::shared_ptr<WebWindow> window_showing(std::uint64_t page);
  // The window that answers for the page in `view`, or null.
  std::shared_ptr<Window> window_of(WebKitWebView* view);
  GtkWindow* first_window();
  bool close_requested(WebWindow& window);
  void window_destroyed(WebWindow& window);
  void close_all_windows();
  // Quits once every window's page lets it go (the menu's and the tray's
  // Quit); a signal quits at once.
  void quit_when_pages_leave();
  void ask_pages_to_leave(std::vector<std::weak_ptr<WebWindow>> windows);

  ApplicationParts parts_;
  Context context_;
  GObjectPtr<GApplication> registered_;
  GObjectPtr<WebKitWebContext> web_context_;
  SpellChecking spell_checking_;
  std::optional<KeptCookies> kept_cookies_;  // none without a keeper or with website data in memory only
  std::shared_ptr<SignInSites> sign_in_sites_;
  WebDownloads web_downloads_;
  DesktopNotifications notifications_;
  DesktopColorScheme color_scheme_;
  Launcher launcher_;
  std::unique_ptr<Tray> tray_;  // when the program shows a tray icon
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows_;
  // Windows that pages opened: they carry their opener's label, so that its
  // access rules and permissions hold for them, but only the windows above
  // are found by label, kept in the window state, or minimised on close.
  std::vector<std::shared_ptr<WebWindow>> opened_windows_;
  std::uint64_t last_window_id_ = 0;  // main thread only
  std::string launch_token_;          // for the first window
  bool running_ = false;              // main thread only
  bool first_load_seen_ = false;      // main thread only
};

}  // namespace hv::shell::gtk
