#pragma once

// A native window whose content is one web view: the shell's Window on GTK.
// A window is made from one description, which its constructor assembles in
// the one order that works (see WindowDescription).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "shell/builder.h"
#include "shell/menu_model.h"
#include "shell/window.h"
#include "shell_gtk/desktop/notifications.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/paced_action.h"
#include "shell_gtk/web/bridge.h"
#include "shell_gtk/web/navigation_policy.h"
#include "shell_gtk/web/page_permissions.h"
#include "shell_gtk/web/request_account.h"
#include "shell_gtk/web/sign_in_sites.h"
#include "shell_gtk/window/error_view.h"
#include "shell_gtk/window/file_drop.h"
#include "shell_gtk/window/find_bar.h"
#include "shell_gtk/window/leave_question.h"
#include "shell_gtk/window/notice_bar.h"
#include "shell_gtk/window/page_watch.h"
#include "shell_gtk/window/page_zoom.h"
#include "shell_gtk/window/printing.h"
#include "shell_gtk/window/transfer_panel.h"
#include "shell_gtk/window/unresponsive_bar.h"
#include "shell_gtk/window/window_keys.h"
#include "shell_gtk/window/window_layout.h"

namespace hv::shell::gtk {

class WebWindow;

// The last mouse button press that reached the web view.
struct ButtonPress {
  guint button = 0;
  double root_x = 0;
  double root_y = 0;
  guint32 time = 0;
  bool held = false;  // not yet released
};

// What a window tells its owner, on the main thread.
struct WindowHandlers {
  // A close request (close button, window manager); true keeps the window.
  std::function<bool(WebWindow&)> close_requested{};
  // The native window is gone; the WebWindow no longer holds any GTK object.
  std::function<void(WebWindow&)> destroyed{};
  // What went wrong with the page, or came right again (shell/builder.h);
  // after a crash the view shows its last frame.
  std::function<void(WindowEvent&)> page_event{};
  // The page asked for a new window, on the user's action; `blank` when it gave
  // no address. Returns the new window's view, or null to refuse.
  std::function<WebKitWebView*(WebWindow& opener, bool blank)> open_requested{};
  // The live window whose view shows the page (webkit_web_view_get_page_id),
  // or null: the one whose document called the bridge.
  std::function<std::shared_ptr<WebWindow>(std::uint64_t page)> find_page{};
};

// A window that a page of another window opened (window.open, a link to a
// new window). Its view is related to the opener's: it shares the web
// process and the session, the page gets its window.opener, and WebKit loads
// the page into it. It is centred on and transient for its opener, takes the
// opener's size when the page asks for none, and hands the opener the
// download of a first page that is a file, for it never shows.
struct OpenedWindow {
  std::shared_ptr<WebWindow> opener{};  // only while the window is built
  // Opened without an address: its first page of another host than the
  // app's own goes to the desktop's browser instead, and the window closes.
  bool blank = false;
};

// A menu bar above the page and what its items do.
struct WindowMenu {
  Menu menu;
  std::function<void(const MenuEvent&)> custom;  // an item of the program's own
  std::function<void()> quit;
};

// Where the page's permission requests and notifications go.
struct WindowPermissions {
  std::shared_ptr<PermissionHandler> handler;
  DesktopNotifications& notifications;
};

// Everything a window is made of. The constructor takes it in the one order
// that works: the page bridge before the settings' initialization scripts
// (so that the scripts find it), the menu bar, the permissions, and last the
// start address, asked for before anything may show the window (a window
// shown before its first load now and then stalled its first drawing for
// half a second, waiting on the web process), or, for a window a page
// opened, the wait for WebKit to say that it may be shown.
struct WindowDescription {
  WindowId id{};
  WindowSettings settings{};
  // The settings' url, resolved; or the window that asked for this one, whose
  // view this one's is related to from its construction.
  std::variant<std::string, OpenedWindow> content{};
  // The app's own hosts (shell/bridge_access.h): where the windows that the
  // page opens may show pages.
  std::vector<std::string> own_hosts{};
  WindowHandlers handlers{};
  // The page bridge: where the documents' calls go (none: no bridge), and
  // the rules of the documents it is offered to.
  std::function<void(CommandCall)> command{};
  std::vector<RemoteAccessRule> bridge_rules{};
  // While the settings give no title, the window shows the page's title as
  // shell/window_title.h says, and this name when there is none.
  std::string untitled_name{};
  std::optional<WindowMenu> menu{};                // none: no menu bar
  std::optional<WindowPermissions> permissions{};  // none: WebKit's own answer, no
  // The start pages that asked for an HTTP sign-in, shared by the windows of one web context.
  std::shared_ptr<SignInSites> sign_in_sites = std::make_shared<SignInSites>();
};

class WebWindow : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  // Builds the window and its web view, with a user-content manager of its
  // own, from `description`; the page is asked for, and the window shown when
  // the settings say so.
  WebWindow(WebKitWebContext* context, WindowDescription description);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // Destroys the native window (main thread); it then counts as gone.
  void close();
  // Asks the page whether it may go (its beforeunload may ask the user);
  // `done` runs on the main loop with the answer (window/leave_question.h).
  void ask_to_leave(std::function<void(bool)> done);
  // Closes the window once its page lets it go.
  void close_when_page_leaves();

  // What the window was built with.
  const WindowSettings& settings() const { return settings_; }
  // The address the window started at, resolved; for a window a page opened, its opener's.
  const std::string& start_uri() const { return start_uri_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_.get()); }
  WebKitWebView* web_view() const { return view_.get(); }
  FindBar& find_bar() { return *find_bar_; }
  ErrorView& error_view() { return *error_view_; }
  NoticeBar& notice_bar() { return *notice_bar_; }
  UnresponsiveBar& unresponsive_bar() { return *unresponsive_bar_; }
  // The transfer panel below the web view; null once the window is gone.
  TransferPanel* transfer_panel() const { return transfer_panel_.get(); }

  // The window that answers for this one's downloads: itself, or, while it
  // is a window opened for a file that it never shows, the window that
  // opened it (or none once that one is gone).
  std::shared_ptr<WebWindow> answering();

  const std::string& label() const override { return settings_.label; }
  WindowId id() const override { return id_; }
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
  Result<Placement> placement() override;
  void site_session(std::function<void(Result<SiteSession>)> done) override;
  std::unique_ptr<TransferIndicator> show_transfer(std::string name, CancelTransfer cancel) override;
  Result<void> reload() override;
  Result<void> load_url(std::string url) override;
  Result<void> show_notice(std::string message) override;
  Result<void> show_error_view(std::string message) override;
  Result<void> show_unreachable_view(std::string message, std::chrono::milliseconds retry_in) override;
  Result<void> show_unresponsive_bar(std::string message) override;
  Result<void> hide_unresponsive_bar() override;
  void prompt_permission(std::string question, std::function<void(PromptAnswer)> answer) override;

 private:
  static gboolean delete_event_cb(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void destroy_cb(GtkWidget* widget, gpointer self);
  static gboolean window_state_event_cb(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean button_press_cb(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean button_release_cb(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void page_title_cb(GObject* view, GParamSpec* property, gpointer self);
  void show_page_title();
  static GtkWidget* create_cb(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void ready_to_show_cb(WebKitWebView* view, gpointer self);
  static void first_commit_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  // Carries out a native menu role that acts on the page or the window.
  void perform(NativeRole role);
  // The window of a bridge call's document: the one showing the page `from`,
  // or this one when the document was told none; null when no window shows it.
  std::shared_ptr<WebWindow> caller(std::optional<std::uint64_t> from);
  // Moves the window with the pointer, from the button press the web view
  // received; refused unless that button is still held.
  Result<void> start_dragging();

  // The steps of the constructor, in their order.
  void apply_settings();
  void install_page_bridge(std::function<void(CommandCall)> command, std::vector<RemoteAccessRule> rules);
  void add_initialization_scripts();
  void install_menu_bar(WindowMenu menu);
  void install_permissions(WindowPermissions permissions);
  void follow_page_title(std::string untitled_name);
  void load(std::string uri);
  void await_ready_to_show(OpenedWindow& from);

  // Sizes a window a page opened as the page asked, centres it on its parent
  // and shows it, once it may be shown.
  void show_opened();
  // Closes the window from the main loop, out of WebKit's signal that decided it.
  void close_soon();

  // Tells the owner what happened to the page.
  void page_event(WindowEventKind kind, NetworkFailure failure);
  // Carries out one of the window's own commands; false when it did nothing.
  bool run(WindowCommand command);
  // Goes one step back or forward in the view's history; false when there is none.
  bool navigate(bool back);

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

  WindowId id_;
  WindowSettings settings_;
  WindowHandlers handlers_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<WebKitWebView> view_;
  WindowLayout layout_;
  std::unique_ptr<TransferPanel> transfer_panel_;
  std::unique_ptr<NoticeBar> notice_bar_;
  std::unique_ptr<ErrorView> error_view_;
  std::unique_ptr<UnresponsiveBar> unresponsive_bar_;
  std::unique_ptr<PageWatch> page_watch_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<Printing> printing_;
  std::unique_ptr<WindowKeys> keys_;
  std::unique_ptr<PageZoom> zoom_;
  // Who asks, for every kind of the page's requests; it outlives those that ask it.
  std::shared_ptr<RequestAccount> account_;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<LeaveQuestion> leave_;
  std::unique_ptr<FileDrop> file_drop_;  // where the page takes file drops
  std::unique_ptr<PagePermissions> permissions_;
  std::unique_ptr<NavigationPolicy> navigation_policy_;
  std::unique_ptr<StartPageSignIn> start_sign_in_;
  ButtonPress last_press_;
  std::string start_uri_;
  // Of a window a page opened, which shows its page's title whatever the
  // host, and is shown once WebKit says it may be and, unless it was opened
  // blank, once its first page is there (a first page that turns out to be a
  // file, or to belong elsewhere, never shows an empty window).
  struct Opened {
    std::weak_ptr<WebWindow> opener;
    GObjectPtr<GtkWindow> parent;
    bool blank = false;
    bool ready = false;
    bool committed = false;
    bool file = false;  // its first page is a file, saved while the window hides
  };
  std::optional<Opened> opened_;
  std::optional<std::string> untitled_name_;  // set while the window follows the page's title
  // A page may change its title without end; the window follows at a pace.
  std::unique_ptr<PacedAction> page_title_;
  bool fullscreen_ = false;  // what was asked for until the window manager reports
  std::atomic<bool> gone_{false};
};

}  // namespace hv::shell::gtk
