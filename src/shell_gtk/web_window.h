#pragma once

// A native window whose content is one web view: the shell's Window on GTK.
// Built in steps so that the application can install its own user-content
// pieces (the page bridge) before the window's initialization scripts:
// construct, add the initialization scripts, load.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "shell/builder.h"
#include "shell/window.h"
#include "shell_gtk/bridge.h"
#include "shell_gtk/crash_view.h"
#include "shell_gtk/download_bar.h"
#include "shell_gtk/find_bar.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/menu_bar.h"
#include "shell_gtk/navigation_policy.h"
#include "shell_gtk/page_permissions.h"
#include "shell_gtk/printing.h"

namespace hv::shell::gtk {

// The last mouse button press that reached the web view.
struct ButtonPress {
  guint button = 0;
  double root_x = 0;
  double root_y = 0;
  guint32 time = 0;
  bool held = false;  // not yet released
};

class WebWindow : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  struct Handlers {
    // A close request (close button, window manager); true keeps the window.
    std::function<bool(WebWindow&)> close_requested;
    // The native window is gone; the WebWindow no longer holds any GTK object.
    std::function<void(WebWindow&)> destroyed;
    // The page's web process crashed; the view shows its last frame.
    std::function<void(WebWindow&)> web_process_crashed;
  };

  // Creates the window (hidden) and its web view with a user-content manager
  // of its own; applies every setting except the scripts, the address and
  // the visibility.
  WebWindow(WebKitWebContext* context, WindowSettings settings, Handlers handlers);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // Offers the page bridge to the documents that `rules` allow in this
  // window; call before add_initialization_scripts so that it comes first.
  void install_page_bridge(const std::vector<RemoteAccessRule>& rules,
                           std::function<void(CommandCall)> command);
  // Appends the settings' initialization scripts, in order, to run at the
  // start of every document in every frame.
  void add_initialization_scripts();
  // Puts `menu` as a menu bar above the web view, with its accelerators.
  void install_menu_bar(const Menu& menu, MenuBarActions actions);
  // Hands the page's permission requests to `handler`, its notifications to
  // `notifications` (presenting this window on a click), and lets the
  // handler prompt in this window.
  void install_permissions(std::shared_ptr<PermissionHandler> handler, DesktopNotifications& notifications);
  // Carries out a native menu role that acts on the page or the window.
  void perform(NativeRole role);
  // Moves the window with the pointer, from the button press the web view
  // received; refused unless that button is still held.
  Result<void> start_dragging();
  // While the settings give no title, the window shows the page's title as
  // shell/window_title.h says, and `untitled_name` when there is none.
  void follow_page_title(std::string untitled_name);
  // Loads `uri` and shows the window when the settings ask for it.
  void load(const std::string& uri);
  // Destroys the native window (main thread); it then counts as gone.
  void close();

  GtkWindow* gtk_window() const { return GTK_WINDOW(window_.get()); }
  // The vertical box that is the window's child; the web view fills it, and
  // other widgets (a menu bar) may be packed above it.
  GtkBox* content_box() const { return GTK_BOX(box_); }
  WebKitWebView* web_view() const { return view_.get(); }
  FindBar& find_bar() { return *find_bar_; }
  CrashView& crash_view() { return *crash_view_; }

  const std::string& label() const override { return settings_.label; }
  Result<void> evaluate_script(std::string script) override;
  Result<void> evaluate_script_or(std::string script, std::function<void()> failed) override;
  Result<void> show() override;
  Result<void> focus() override;
  Result<void> minimize() override;
  Result<void> maximize() override;
  Result<void> set_fullscreen(bool fullscreen) override;
  Result<void> set_decorations(bool decorated) override;
  Result<void> set_inner_size(double logical_width, double logical_height) override;
  Result<void> set_outer_position(PhysicalPosition position) override;
  Result<bool> is_maximized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_decorated() override;
  Result<bool> is_visible() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;
  void site_session(std::function<void(Result<SiteSession>)> done) override;
  std::unique_ptr<TransferIndicator> show_transfer(std::string name, CancelTransfer cancel) override;
  // The transfer indicator over the web view; null once the window is gone.
  DownloadBar* download_bar() const { return download_bar_.get(); }
  Result<void> reload() override;
  Result<void> show_toast(std::string message) override;
  Result<void> show_error_view(std::string message) override;
  void prompt_permission(std::string question, std::function<void(PromptAnswer)> answer) override;

 private:
  static gboolean delete_event_cb(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void destroy_cb(GtkWidget* widget, gpointer self);
  static gboolean window_state_event_cb(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean button_press_cb(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean button_release_cb(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean key_press_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  // Goes one step back or forward in the view's history; false when there is none.
  bool navigate(bool back);
  static void page_title_cb(GObject* view, GParamSpec* property, gpointer self);

  Error gone() const;
  // Runs `body` on the live native window, or fails with gone() once it is
  // closed.
  template <class Body>
  Result<std::invoke_result_t<Body>> live(Body&& body) {
    if (!window_) return gone();
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
      body();
      return {};
    } else {
      return body();
    }
  }
  int scale() const;
  void release();

  WindowSettings settings_;
  Handlers handlers_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  GObjectPtr<GtkWidget> window_;
  GtkWidget* box_ = nullptr;  // owned by window_
  GObjectPtr<WebKitWebView> view_;
  std::unique_ptr<DownloadBar> download_bar_;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<CrashView> crash_view_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<Printing> printing_;
  std::unique_ptr<PagePermissions> permissions_;
  std::unique_ptr<NavigationPolicy> navigation_policy_;
  ButtonPress last_press_;
  std::string start_uri_;
  std::optional<std::string> untitled_name_;  // set while the window follows the page's title
  bool fullscreen_ = false;                   // what was asked for until the window manager reports
  std::atomic<bool> gone_{false};
};

}  // namespace hv::shell::gtk
