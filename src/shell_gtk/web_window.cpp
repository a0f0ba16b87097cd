/*
 * Runs one top-level GTK window around one WebKit view, which either loads a start address or
 * shows what another window's page opened. The constructor builds the helpers around the view,
 * applies the settings, connects the signals and installs the optional parts before anything is
 * loaded. Closing by any path ends in GTK's destroy signal, where destroy_cb() calls release() to
 * drop the helpers ahead of the view they use and to set gone_. Work for later is posted to the
 * main thread with a weak reference, so it does not keep a window alive and has to check that the
 * window is still there.
 */
#include "shell_gtk/web_window.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "base/callback_guard.h"
#include "base/fatal.h"
#include "shell/window_title.h"
#include "shell_gtk/desktop/attention.h"
#include "shell_gtk/main_thread.h"
#include "shell_gtk/web/site_session.h"
#include "shell_gtk/web/site_styles.h"
#include "shell_gtk/window/context_menu.h"
#include "shell_gtk/window/menu_bar.h"
#include "shell_gtk/window/monitors.h"
#include "shell_gtk/world_script.h"

namespace hv::shell::gtk {
namespace {

// Rounds to the nearest whole pixel, halves away from zero: 800.4 gives 800 and 800.5 gives 801.
int logical(double pixels) { return static_cast<int>(std::lround(pixels)); }

// How often at most the window's title follows the page's.
constexpr std::chrono::milliseconds kPageTitleInterval{100};

// A view with a content manager of its own, also when it is related to
// another window's: the bridge, the keys and the scripts belong to one window.
GObjectPtr<WebKitWebView> new_web_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                                       const std::variant<std::string, OpenedWindow>& content) {
  // Null when the content is a start address. An opened window's view must be related to its
  // opener's, as WebKit requires of a view returned from "create"; it then takes its context from
  // that view, and `context` goes unused.
  const auto* opened = std::get_if<OpenedWindow>(&content);
  auto* view = opened ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opened->opener->web_view(),
                                     "user-content-manager", manager, nullptr)
                      : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                     manager, nullptr);
  // A new widget comes with a floating reference; sinking it makes it one that the smart pointer
  // can own and later drop.
  GObjectPtr<WebKitWebView> owned(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  gtk_widget_show(GTK_WIDGET(owned.get()));
  return owned;
}

}  // namespace

// No shared_ptr holds the object yet while this runs, so nothing called directly from here may use
// shared_from_this() or count on weak_from_this(); the callbacks that do so run later. The
// description is consumed piece by piece, and its content is read until the last step.
WebWindow::WebWindow(WebKitWebContext* context, WindowDescription description)
    : id_(description.id),
      settings_(std::move(description.settings)),
      handlers_(std::move(description.handlers)),
      content_manager_(webkit_user_content_manager_new()),
      window_(retain(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      view_(new_web_view(context, content_manager_.get(), description.content)),
      layout_(gtk_window(), GTK_WIDGET(view_.get())),
      transfer_panel_(std::make_unique<TransferPanel>()),
      notice_bar_(std::make_unique<NoticeBar>()),
      error_view_(std::make_unique<ErrorView>(view_.get(), layout_.page())),
      unresponsive_bar_(std::make_unique<UnresponsiveBar>(view_.get())),
      page_watch_(std::make_unique<PageWatch>(
          view_.get(),
          [this](WindowEventKind kind, NetworkFailure failure) { page_event(kind, std::move(failure)); })),
      find_bar_(std::make_unique<FindBar>(layout_, view_.get())),
      printing_(std::make_unique<Printing>(gtk_window(), view_.get())),
      keys_(std::make_unique<WindowKeys>(gtk_window(), view_.get(), content_manager_.get(),
                                         [this](WindowCommand command) { return run(command); })),
      zoom_(std::make_unique<PageZoom>(view_.get(), content_manager_.get())),
      account_(std::make_shared<RequestAccount>(view_.get())) {
  layout_.put(Place::TransferPanel, transfer_panel_->widget());
  layout_.put(Place::Notice, notice_bar_->widget());
  layout_.put(Place::UnresponsiveBar, unresponsive_bar_->widget());
  layout_.put(Place::ErrorView, error_view_->widget());
  apply_settings();
  // Where the page takes file drops, it gets the files (window/file_drop.h).
  if (!settings_.file_drop_handling) {
    // A window opened from one that has a FileDrop shares that window's DraggedFiles; any other
    // window starts a set of its own.
    const auto* opened = std::get_if<OpenedWindow>(&description.content);
    auto dragged = opened && opened->opener->file_drop_ ? opened->opener->file_drop_->dragged()
                                                        : std::make_shared<DraggedFiles>();
    file_drop_ = std::make_unique<FileDrop>(view_.get(), content_manager_.get(), std::move(dragged));
  }
  install_context_menu(view_.get());
  std::optional<FirstPage> first_page;
  // Only a window a page opened gets a first page. Its `leave` closes through close_soon() and not
  // close(), because closing at once would have release() destroy the navigation policy that holds
  // the callback.
  if (auto* opened = std::get_if<OpenedWindow>(&description.content)) {
    first_page = FirstPage{.blank = opened->blank,
                           .leave = [this] { close_soon(); },
                           .hide =
                               [this] {
                                 // From here on answering() names the opener in place of this
                                 // window, which is hidden and not closed.
                                 opened_->file = true;
                                 gtk_widget_hide(window_.get());
                               }};
  }
  // A window a page opened goes when its page closes it (window.close()).
  leave_ = std::make_unique<LeaveQuestion>(gtk_window(), view_.get(),
                                           first_page ? std::function<void()>([this] { close(); }) : nullptr);
  // The policy is given a plain reference to the account, so release() has to drop the policy
  // first.
  navigation_policy_ = std::make_unique<NavigationPolicy>(
      view_.get(), *account_, settings_.link_rules, std::move(description.own_hosts), std::move(first_page));
  start_sign_in_ = std::make_unique<StartPageSignIn>(view_.get(), std::move(description.sign_in_sites));
  // These handlers receive a bare `this`; release() disconnects them by that pointer before the
  // members they use are dropped.
  g_signal_connect(gtk_window(), "delete-event", G_CALLBACK(delete_event_cb), this);
  g_signal_connect(gtk_window(), "destroy", G_CALLBACK(destroy_cb), this);
  g_signal_connect(gtk_window(), "window-state-event", G_CALLBACK(window_state_event_cb), this);
  g_signal_connect(view_.get(), "button-press-event", G_CALLBACK(button_press_cb), this);
  g_signal_connect(view_.get(), "button-release-event", G_CALLBACK(button_release_cb), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(create_cb), this);
  // The window's scripts of the pages it shows, wherever WebKit posts their messages.
  WorldScript::add_window(view_.get(), content_manager_.get());

  // Without a command handler the window has no page bridge at all.
  if (description.command)
    install_page_bridge(std::move(description.command), std::move(description.bridge_rules));
  // Scripts and styles are added before the load at the end, as a document gets only those that
  // were there when it started.
  add_initialization_scripts();
  if (description.menu) install_menu_bar(std::move(*description.menu));
  if (description.permissions) install_permissions(std::move(*description.permissions));
  follow_page_title(std::move(description.untitled_name));
  // A start address is loaded here. An opened window's view is navigated by WebKit itself, so this
  // side only waits for the moment to show it.
  if (auto* uri = std::get_if<std::string>(&description.content)) {
    load(std::move(*uri));
  } else {
    await_ready_to_show(std::get<OpenedWindow>(description.content));
  }
}

// The event refers to this window by reference, so a handler that wants to keep the window must
// take its own hold on it.
void WebWindow::page_event(WindowEventKind kind, NetworkFailure failure) {
  WindowEvent event{.kind = kind, .window = *this, .failure = std::move(failure)};
  if (handlers_.page_event) handlers_.page_event(event);
}

void WebWindow::apply_settings() {
  GtkWindow* window = gtk_window();
  gtk_window_set_title(window, settings_.title.c_str());
  webkit_settings_set_user_agent(webkit_web_view_get_settings(view_.get()), settings_.user_agent.c_str());
  gtk_window_set_resizable(window, settings_.resizable);
  // The window-state handler is not connected yet at this point, so the flag is set by hand and
  // is_fullscreen() answers correctly from the start.
  if (settings_.fullscreen) {
    fullscreen_ = true;
    gtk_window_fullscreen(window);
  }
  // The default size is what a resizable window opens with; the user can still make it smaller,
  // which a size request on the view would prevent.
  if (settings_.resizable) {
    gtk_window_set_default_size(window, logical(settings_.width), logical(settings_.height));
  } else {
    // A window that cannot be resized takes its content's requested size.
    gtk_widget_set_size_request(GTK_WIDGET(view_.get()), logical(settings_.width), logical(settings_.height));
  }
  // With handling on, file drops are refused: neither the page nor WebKit
  // (which would navigate to the dropped file) gets them.
  if (settings_.file_drop_handling) gtk_drag_dest_unset(GTK_WIDGET(view_.get()));
}

WebWindow::~WebWindow() {
  // Nobody holds this window any more, so nobody needs to hear that it went.
  handlers_.destroyed = nullptr;
  // Does nothing when the window was closed before. Otherwise the destroy signal runs release()
  // now, while the members still exist.
  close();
}

// Connects the page's calls to window operations. Each handler first turns the calling page's id
// into a window through caller(), and a call whose window is gone gets an error as its answer, or
// false for a user action.
void WebWindow::install_page_bridge(std::function<void(CommandCall)> command,
                                    std::vector<RemoteAccessRule> rules) {
  // The bridge belongs to this window and is dropped before its web view, so
  // its handlers may refer to the window directly. Each operation acts in
  // the window of the calling document, and a call carries it: it answers.
  auto gone_caller = Error{"the window of the calling document is gone"};
  BridgeHandlers handlers{
      .command =
          [this, command = std::move(command)](std::optional<std::uint64_t> from, CommandCall call) {
            // The window is attached before the command sees the call, so a command can rely on
            // call.window being set.
            call.window = caller(from);
            if (!call.window) return call.reply("the window of the calling document is gone");
            command(std::move(call));
          },
      .start_dragging =
          [this, gone_caller](std::optional<std::uint64_t> from) {
            auto window = caller(from);
            return window ? window->start_dragging() : gone_caller;
          },
      .is_fullscreen = [this, gone_caller](std::optional<std::uint64_t> from) -> Result<bool> {
        auto window = caller(from);
        if (!window) return gone_caller;
        return window->is_fullscreen();
      },
      .set_fullscreen =
          [this, gone_caller](std::optional<std::uint64_t> from, bool on) {
            auto window = caller(from);
            return window ? window->set_fullscreen(on) : gone_caller;
          },
      .user_action =
          [this](std::optional<std::uint64_t> from, const std::string& origin) {
            // The action is looked up in the account of the calling document's window, so a click
            // in one window does not count for a page in another.
            auto window = caller(from);
            return window && window->account_->actions().spend(origin);
          },
  };
  bridge_ = std::make_unique<PageBridge>(content_manager_.get(), settings_.label, std::move(rules),
                                         std::move(handlers));
}

// Without an id, or with the id of the page in this view, the caller is this window. With page 7
// here, a call from 7 stays here, while one from 9 goes to find_page; the result is null when that
// finds no window or was not provided.
std::shared_ptr<WebWindow> WebWindow::caller(std::optional<std::uint64_t> from) {
  if (!from || *from == webkit_web_view_get_page_id(view_.get())) return shared_from_this();
  return handlers_.find_page ? handlers_.find_page(*from) : nullptr;
}

void WebWindow::install_permissions(WindowPermissions permissions) {
  auto notify = [this, &notifications = permissions.notifications](WebKitNotification* notification) {
    // A notification may be clicked after this window is gone.
    notifications.show(notification, {.present =
                                          [weak = weak_from_this()] {
                                            // A failure to focus has nobody to report to and is
                                            // dropped.
                                            if (auto window = weak.lock()) (void)window->focus();
                                          },
                                      .ask_attention =
                                          [weak = weak_from_this()] {
                                            if (auto window = weak.lock())
                                              ask_attention(window->gtk_window());
                                          }});
  };
  end_attention_on_focus(gtk_window());
  // The account is shared with the permissions, not lent, so it lives on for as long as either
  // side holds it.
  permissions_ = std::make_unique<PagePermissions>(*this, view_.get(), layout_, account_,
                                                   std::move(permissions.handler), std::move(notify));
}

// Builds the menu bar with its keyboard shortcuts and places it in the layout. Quit goes to the
// program's own callback, and the other native roles go to perform().
void WebWindow::install_menu_bar(WindowMenu menu) {
  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(gtk_window(), accelerators);
  // The bar's items go with this window, so they may refer to it directly.
  MenuBarActions actions{
      .custom =
          [this, custom = std::move(menu.custom)](const std::string& id) {
            // The lock fails once the last reference is being dropped, so a menu handler does not
            // receive a window that is on its way out.
            if (auto window = weak_from_this().lock()) custom(MenuEvent{id, window});
          },
      .native =
          [this, quit = std::move(menu.quit)](NativeRole role) {
            if (role == NativeRole::Quit) return quit();
            perform(role);
          },
  };
  // Only the two callbacks have been moved out of `menu` by now; the item tree is still whole.
  GtkWidget* bar = build_menu_bar(menu.menu, accelerators, std::move(actions));
  // The window took its own reference when the group was added, so the one from
  // gtk_accel_group_new() is given back.
  g_object_unref(accelerators);
  layout_.put(Place::MenuBar, bar);
  gtk_widget_show_all(bar);
}

// Carries out a native menu role. The editing roles set a command name and share the call at the
// end; the others act and return, so that call is not reached with a null name.
void WebWindow::perform(NativeRole role) {
  if (gone_) return;
  const char* editing = nullptr;
  switch (role) {
    case NativeRole::Copy: editing = WEBKIT_EDITING_COMMAND_COPY; break;
    case NativeRole::Cut: editing = WEBKIT_EDITING_COMMAND_CUT; break;
    case NativeRole::Paste: editing = WEBKIT_EDITING_COMMAND_PASTE; break;
    case NativeRole::Undo: editing = WEBKIT_EDITING_COMMAND_UNDO; break;
    case NativeRole::Redo: editing = WEBKIT_EDITING_COMMAND_REDO; break;
    case NativeRole::SelectAll: editing = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    // Toggles by the flag that set_fullscreen() writes at once, so choosing the item twice in a
    // row goes in and out again even before the window manager has answered.
    case NativeRole::EnterFullscreen: (void)set_fullscreen(!fullscreen_); return;
    case NativeRole::Minimize: (void)minimize(); return;
    default: return;
  }
  webkit_web_view_execute_editing_command(view_.get(), editing);
}

// Hands the window to the window manager's move operation, using the button, root position and
// time that button_press_cb() recorded. It therefore works only in answer to a press inside the
// view that is still held.
Result<void> WebWindow::start_dragging() {
  if (gone_) return gone();
  // A move begun after the button went up would stick the window to the
  // pointer and swallow the next click.
  if (!last_press_.held) return Error{"no mouse button is held in the window"};
  gtk_window_begin_move_drag(gtk_window(), static_cast<gint>(last_press_.button),
                             static_cast<gint>(last_press_.root_x), static_cast<gint>(last_press_.root_y),
                             last_press_.time);
  // The window manager takes over the pointer, so the release that ends the move may not reach the
  // view. Using the press up here makes a second call fail until a new press arrives.
  last_press_.held = false;
  return {};
}

void WebWindow::add_initialization_scripts() {
  for (const auto& source : settings_.initialization_scripts) {
    // The two null lists set no limit by address, so the script runs in each frame of any page,
    // before the document's own scripts.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_.get(), script);
    // The content manager keeps its own reference to the script.
    webkit_user_script_unref(script);
  }
  add_site_styles(content_manager_.get(), settings_.site_styles);
}

// Makes the window title follow the page, but only when the settings give no fixed title. The
// untitled name stands until the first update, and page_title_ must exist before the signals are
// connected, as their callback uses it unchecked.
void WebWindow::follow_page_title(std::string untitled_name) {
  if (!settings_.title.empty()) return;
  untitled_name_ = std::move(untitled_name);
  gtk_window_set_title(gtk_window(), untitled_name_->c_str());
  // Both signals feed this one action. With the interval of 100 ms, a page that rewrites its title
  // constantly changes the window's at most about ten times a second.
  page_title_ = std::make_unique<PacedAction>(kPageTitleInterval, "updating the window title",
                                              [this] { show_page_title(); });
  g_signal_connect(view_.get(), "notify::title", G_CALLBACK(page_title_cb), this);
  // The title shown also depends on the address, so a navigation that leaves the page's title as
  // it was must refresh it too.
  g_signal_connect(view_.get(), "notify::uri", G_CALLBACK(page_title_cb), this);
}

void WebWindow::page_title_cb(GObject*, GParamSpec*, gpointer self) {
  guard_callback("following the page's title",
                 [self] { static_cast<WebWindow*>(self)->page_title_->changed(); });
}

void WebWindow::show_page_title() {
  if (!view_) return;
  const char* title = webkit_web_view_get_title(view_.get());
  const char* uri = webkit_web_view_get_uri(view_.get());
  // A window a page opened is that page's own: it shows its title, whatever the host.
  gtk_window_set_title(gtk_window(), window_title(title ? title : "", uri ? uri : "", start_uri_,
                                                  *untitled_name_, opened_ ? TitleOf::Page : TitleOf::Site)
                                         .c_str());
}

// The start address is stored before the load begins, because show_page_title() compares pages
// with it and windows opened from here copy it. A window whose settings say it is not visible
// loads all the same and stays hidden until show().
void WebWindow::load(std::string uri) {
  start_uri_ = std::move(uri);
  start_sign_in_->load(start_uri_);
  if (settings_.visible) gtk_widget_show(window_.get());
}

// The window that should speak for this one. After the first page's `hide` has run, that is the
// opener, or null if the opener is gone; otherwise it is this window itself.
std::shared_ptr<WebWindow> WebWindow::answering() {
  if (opened_ && opened_->file) return opened_->opener.lock();
  return shared_from_this();
}

// Ties an opened window to its opener and delays showing it. Everything needed from the opener is
// read before `from.opener` is reset.
void WebWindow::await_ready_to_show(OpenedWindow& from) {
  // Its opener's start address: that host's pages are the site's.
  start_uri_ = from.opener->start_uri();
  // The opener is kept weakly, while its GTK window is retained, so `parent` can still be used in
  // show_opened() after the opener has closed.
  opened_ = Opened{.opener = from.opener, .parent = retain(from.opener->gtk_window()), .blank = from.blank};
  // Drops the strong reference, so an opened window does not keep its opener alive.
  from.opener.reset();
  if (opened_->parent) {
    gtk_window_set_transient_for(gtk_window(), opened_->parent.get());
    gtk_window_set_position(gtk_window(), GTK_WIN_POS_CENTER_ON_PARENT);
  }
  g_signal_connect(view_.get(), "ready-to-show", G_CALLBACK(ready_to_show_cb), this);
  // A blank window may never commit a load, so only one with an address waits for it.
  if (!from.blank) g_signal_connect(view_.get(), "load-changed", G_CALLBACK(first_commit_cb), this);
}

// Answers a page's request for a new window. Null refuses it. The user's action is spent by the
// last of the three tests, so a request that fails an earlier one does not use it up.
GtkWidget* WebWindow::create_cb(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  return guard_callback("opening a window for the page", [&]() -> GtkWidget* {
    auto* window = static_cast<WebWindow*>(self);
    // Only on the user's click or key, and one window for each: a page cannot
    // open windows on its own, as browsers block such pop-ups.
    if (!window->handlers_.open_requested || !webkit_navigation_action_is_user_gesture(action) ||
        !window->account_->actions().spend_any())
      return nullptr;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // A missing address, an empty one and about:blank all count as blank, as when a script calls
    // window.open() first and fills the window afterwards.
    const bool blank = !uri || !*uri || g_strcmp0(uri, "about:blank") == 0;
    WebKitWebView* view = window->handlers_.open_requested(*window, blank);
    return view ? GTK_WIDGET(view) : nullptr;
  });
}

void WebWindow::ready_to_show_cb(WebKitWebView*, gpointer self) {
  guard_callback("showing a window a page opened", [self] {
    auto* window = static_cast<WebWindow*>(self);
    window->opened_->ready = true;
    window->show_opened();
  });
}

void WebWindow::first_commit_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  guard_callback("showing a window a page opened", [&] {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // Only the first commit matters; later navigations must not size and show the window again.
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(first_commit_cb), self);
    auto* window = static_cast<WebWindow*>(self);
    window->opened_->committed = true;
    window->show_opened();
  });
}

// Called after each of the two events, in whatever order they come; the call that finds both
// conditions met shows the window. A blank window needs ready-to-show alone.
void WebWindow::show_opened() {
  if (!opened_->ready || !(opened_->blank || opened_->committed)) return;
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view_.get()), &asked);
  int width = 0;
  int height = 0;
  // Starts from the parent's size and replaces each side the page asked for: with a parent of 1200
  // by 800 and a request for width 500 only, the window opens at 500 by 800. If a side is still 0,
  // GTK picks the size.
  if (opened_->parent) gtk_window_get_size(opened_->parent.get(), &width, &height);
  if (asked.width > 0) width = asked.width;
  if (asked.height > 0) height = asked.height;
  if (width > 0 && height > 0) gtk_window_set_default_size(gtk_window(), width, height);
  gtk_widget_show(window_.get());
}

// Closes from a later turn of the main loop, for callers that run inside an object which release()
// would destroy. A window that has gone by then needs nothing more.
void WebWindow::close_soon() {
  post_to_main([weak = weak_from_this()] {
    if (auto window = weak.lock()) window->close();
  });
}

// Destroying the widget emits "destroy", and destroy_cb() runs release(), which empties window_; a
// second call therefore does nothing. The page is not asked, unlike in close_when_page_leaves().
void WebWindow::close() {
  if (window_) gtk_widget_destroy(window_.get());
}

// Finds out whether the page lets the window go and passes the answer to `done`. For a window
// already gone the answer is posted, so `done` does not run inside this call, where the caller may
// not be ready for it.
void WebWindow::ask_to_leave(std::function<void(bool)> done) {
  // A window already gone has no page to keep.
  if (!leave_) return post_to_main([done = std::move(done)] { done(true); });
  leave_->ask(std::move(done));
}

void WebWindow::close_when_page_leaves() {
  ask_to_leave([weak = weak_from_this()](bool leave) {
    // The page's answer may come much later, when the window has been closed another way; then
    // there is nothing left to do.
    if (auto window = weak.lock(); window && leave) window->close();
  });
}

// Takes the window apart in a fixed order: signals first, then the helpers, then the view, its
// content manager and the GTK window. Many helpers were built with bare pointers to the view or
// the window, so a new one belongs above view_.reset().
void WebWindow::release() {
  // Set first, so that whatever the teardown sets off finds the window gone and is refused.
  gone_ = true;
  WorldScript::remove_window(view_.get());
  // Callbacks such as page_title_cb() use the helpers without a null check, so none may arrive
  // once the resets begin.
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  bridge_.reset();
  leave_.reset();
  file_drop_.reset();
  navigation_policy_.reset();
  start_sign_in_.reset();
  keys_.reset();
  zoom_.reset();
  page_title_.reset();
  transfer_panel_.reset();
  printing_.reset();
  find_bar_.reset();
  page_watch_.reset();
  unresponsive_bar_.reset();
  error_view_.reset();
  notice_bar_.reset();
  // Questions still open are answered now: their page is gone.
  permissions_.reset();
  // Comes after the navigation policy, which refers to the account, and after the permissions,
  // which share it.
  account_.reset();
  view_.reset();
  content_manager_.reset();
  window_.reset();
  // Gives back the reference to the parent's GTK window, held since await_ready_to_show().
  opened_.reset();
}

Error WebWindow::gone() const { return Error{"the window \"" + settings_.label + "\" is gone"}; }

// GTK's whole-number factor between logical and device pixels, for example 2 on a high-density
// screen. It needs window_, so callers must have made sure that the window is not gone.
int WebWindow::scale() const { return gtk_widget_get_scale_factor(window_.get()); }

gboolean WebWindow::delete_event_cb(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // No exception may unwind through GTK's frames; the close hooks are part of
  // start-up's contract, whose failures end the program.
  try {
    // TRUE stops GTK and keeps the window open; FALSE lets GTK destroy it, which leads to
    // destroy_cb(). The handler must be set: an empty one throws and ends in fatal().
    return window->handlers_.close_requested(*window) ? TRUE : FALSE;
  } catch (const std::exception& error) {
    fatal(std::string("Failed to handle a close request: ") + error.what());
  }
}

// The single end of every window, whether the user, the program or the destructor closed it. The
// handler is moved out first, which also keeps it alive while it runs.
void WebWindow::destroy_cb(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // The handler may drop the last reference to this object, so it runs last.
  auto destroyed = std::move(window->handlers_.destroyed);
  // Runs before the handler, which therefore sees a window whose helpers and view are already
  // gone.
  window->release();
  try {
    if (destroyed) destroyed(*window);
  } catch (const std::exception& error) {
    fatal(std::string("Failed to forget a closed window: ") + error.what());
  }
}

gboolean WebWindow::window_state_event_cb(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
    // Follows changes made from outside too, such as a window manager shortcut, and corrects the
    // flag if a request by set_fullscreen() ends differently.
    static_cast<WebWindow*>(self)->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  return FALSE;
}

// Carries out a window command and tells whether it did. Back and Forward return false when the
// history has no entry in that direction, and Close does so in a window that no page opened.
bool WebWindow::run(WindowCommand command) {
  switch (command) {
    case WindowCommand::Find: find_bar_->open(); return true;
    case WindowCommand::FindNext: find_bar_->open_or_step(true); return true;
    case WindowCommand::FindPrevious: find_bar_->open_or_step(false); return true;
    case WindowCommand::Print: printing_->print(); return true;
    case WindowCommand::Back: return navigate(true);
    case WindowCommand::Forward: return navigate(false);
    case WindowCommand::Close:
      // The main window's Ctrl+W is its menu's, if any.
      if (!opened_) return false;
      // The page may have unsaved input, so it is asked first; true means only that the closing
      // has begun.
      close_when_page_leaves();
      return true;
  }
  return false;
}

// The window's own history navigation, which works on any page, even where
// page scripts are blocked or missing.
bool WebWindow::navigate(bool back) {
  if (back && webkit_web_view_can_go_back(view_.get())) {
    webkit_web_view_go_back(view_.get());
    return true;
  }
  if (!back && webkit_web_view_can_go_forward(view_.get())) {
    webkit_web_view_go_forward(view_.get());
    return true;
  }
  return false;
}

gboolean WebWindow::button_press_cb(GtkWidget*, GdkEventButton* event, gpointer self) {
  // A double click sends an extra event of another type after its second press; that press is
  // already recorded, so the extra one is skipped.
  if (event->type == GDK_BUTTON_PRESS) {
    static_cast<WebWindow*>(self)->last_press_ = {event->button, event->x_root, event->y_root, event->time,
                                                  true};
  }
  // FALSE passes the event on to WebKit, so the page still gets its click.
  return FALSE;
}

gboolean WebWindow::button_release_cb(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& press = static_cast<WebWindow*>(self)->last_press_;
  // Only the button recorded last counts: with button 1 held, letting go of button 3 leaves the
  // press held and a drag possible.
  if (event->button == press.button) press.held = false;
  return FALSE;
}

Result<void> WebWindow::evaluate_script(std::string script) {
  return evaluate_script_or(std::move(script), nullptr);
}

// Queues a script for the page; success means that it was queued, not that it ran. With `failed`
// given, the script becomes the body of a function that returns true, or false if it throws. Its
// top-level const and let then stay local, and the line break after it keeps a closing // comment
// from swallowing the return. Without `failed` the script runs as it stands.
Result<void> WebWindow::evaluate_script_or(std::string script, std::function<void()> failed) {
  if (gone_) return gone();
  // A script that throws would reach the page's own error handler (sites
  // report those); caught in place, it only tells whether it ran.
  if (failed) script = "(() => { try { " + script + "\n; return true; } catch (_) { return false; } })()";
  using Failed = std::function<void()>;
  // Posted tasks run in the order they were posted, so scripts keep the order
  // in which they were handed over, whatever thread sent them.
  post_to_main([weak = weak_from_this(), script = std::move(script), failed = std::move(failed)]() mutable {
    auto window = weak.lock();
    // If the window went between posting and running, the script is dropped and `failed` is not
    // called.
    if (!window || !window->view_) return;
    webkit_web_view_evaluate_javascript(
        window->view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          // Takes back the pair allocated for this call before anything else, so it is freed on
          // every way out.
          std::unique_ptr<std::pair<std::weak_ptr<WebWindow>, Failed>> pending(
              static_cast<std::pair<std::weak_ptr<WebWindow>, Failed>*>(data));
          guard_callback("a script's outcome", [&] {
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
            // No value means that WebKit could not run the script; a boolean false is the
            // wrapper's sign of an exception. Any other value counts as a run. A plain script may
            // itself return false, but it comes with no `failed` to call.
            const bool ran = value && !(jsc_value_is_boolean(value) && !jsc_value_to_boolean(value));
            // The weak pointer is tested again because the window may have gone while the page ran
            // the script.
            if (!ran && pending->second && pending->first.lock()) pending->second();
          });
        },
        new std::pair<std::weak_ptr<WebWindow>, Failed>(weak, std::move(failed)));
  });
  return {};
}

Result<void> WebWindow::show() {
  return live([&] { gtk_widget_show(window_.get()); });
}

Result<void> WebWindow::focus() {
  // Presenting also shows a hidden window and brings back a minimized one, beyond giving it the
  // focus.
  return live([&] { gtk_window_present(gtk_window()); });
}

Result<void> WebWindow::minimize() {
  return live([&] { gtk_window_iconify(gtk_window()); });
}

Result<void> WebWindow::maximize() {
  return live([&] { gtk_window_maximize(gtk_window()); });
}

Result<void> WebWindow::set_fullscreen(bool fullscreen) {
  return live([&] {
    // Written at once, without waiting for the window manager; window_state_event_cb() later sets
    // it to the state actually reached.
    fullscreen_ = fullscreen;
    if (fullscreen) {
      gtk_window_fullscreen(gtk_window());
    } else {
      gtk_window_unfullscreen(gtk_window());
    }
  });
}

Result<void> WebWindow::set_decorations(bool decorated) {
  return live([&] { gtk_window_set_decorated(gtk_window(), decorated); });
}

Result<void> WebWindow::set_inner_size(double logical_width, double logical_height) {
  return live([&] {
    // Takes the same two ways as apply_settings(): a window that cannot be resized follows the
    // view's size request, so resizing the window itself would not work there.
    if (gtk_window_get_resizable(gtk_window())) {
      gtk_window_resize(gtk_window(), logical(logical_width), logical(logical_height));
    } else {
      gtk_widget_set_size_request(GTK_WIDGET(view_.get()), logical(logical_width), logical(logical_height));
    }
  });
}

Result<void> WebWindow::set_outer_position(PhysicalPosition position) {
  // GTK takes logical positions, and whole-number division rounds toward zero: at scale 2, x = 301
  // becomes 150, which outer_position() reads back as 300.
  return live([&] { gtk_window_move(gtk_window(), position.x / scale(), position.y / scale()); });
}

Result<bool> WebWindow::is_maximized() {
  return live([&] { return gtk_window_is_maximized(gtk_window()) != FALSE; });
}

Result<bool> WebWindow::is_fullscreen() {
  return live([&] { return fullscreen_; });
}

Result<bool> WebWindow::is_decorated() {
  return live([&] { return gtk_window_get_decorated(gtk_window()) != FALSE; });
}

Result<bool> WebWindow::is_visible() {
  // This is GTK's show and hide state: a minimized window, or one covered by others, still counts
  // as visible.
  return live([&] { return gtk_widget_get_visible(window_.get()) != FALSE; });
}

Result<PhysicalSize> WebWindow::inner_size() {
  return live([&] {
    int width = 0;
    int height = 0;
    gtk_window_get_size(gtk_window(), &width, &height);
    // GTK reports logical pixels without the window manager's frame; 800 by 600 at scale 2 comes
    // out as 1600 by 1200.
    return PhysicalSize{static_cast<std::uint32_t>(width * scale()),
                        static_cast<std::uint32_t>(height * scale())};
  });
}

Result<PhysicalPosition> WebWindow::outer_position() {
  return live([&] {
    int x = 0;
    int y = 0;
    gtk_window_get_position(gtk_window(), &x, &y);
    // The reverse of set_outer_position(): logical coordinates times the scale.
    return PhysicalPosition{x * scale(), y * scale()};
  });
}

Result<std::optional<Monitor>> WebWindow::current_monitor() {
  return live([&] {
    GdkDisplay* display = gtk_widget_get_display(window_.get());
    GdkMonitor* monitor = nullptr;
    // A window that was not realized yet has no native window, so its monitor is looked up by the
    // position GTK has for it.
    if (GdkWindow* native = gtk_widget_get_window(window_.get())) {
      monitor = gdk_display_get_monitor_at_window(display, native);
    } else {
      int x = 0;
      int y = 0;
      gtk_window_get_position(gtk_window(), &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
    // Finding no monitor is a success with an empty value, distinct from the error for a window
    // that is gone.
    if (!monitor) return std::optional<Monitor>{};
    return std::optional<Monitor>{describe_monitor(monitor)};
  });
}

Result<std::vector<Monitor>> WebWindow::available_monitors() {
  return live([&] { return all_monitors(gtk_widget_get_display(window_.get())); });
}

Result<Placement> WebWindow::placement() {
  return live([&] { return window_placement(window_.get()); });
}

// Reads the site's session on the main thread and hands it to `done`, which does not run inside
// this call. If the window has gone by the time the task runs, `done` gets an error, so a caller
// waiting for the answer is not left hanging.
void WebWindow::site_session(std::function<void(Result<SiteSession>)> done) {
  post_to_main([weak = weak_from_this(), done = std::move(done)]() mutable {
    auto window = weak.lock();
    if (!window || !window->view_) return done(Error{"the window is gone"});
    read_site_session(window->view_.get(), std::move(done));
  });
}

// Returns an indicator the caller can use at once, while the panel gets its row later on the main
// thread. Both share one state object, so progress reported before the row exists is kept, and the
// indicator stays usable if the window goes first.
std::unique_ptr<TransferIndicator> WebWindow::show_transfer(std::string name, CancelTransfer cancel) {
  auto state = std::make_shared<TransferState>(std::move(name), std::move(cancel));
  post_to_main([weak = weak_from_this(), state] {
    if (auto window = weak.lock(); window && window->transfer_panel_) window->transfer_panel_->add(state);
  });
  return make_transfer_indicator(state);
}

Result<void> WebWindow::reload() {
  // Goes through the error view and not straight to the web view, since the error view may be what
  // the user is looking at.
  return live([&] { error_view_->reload(); });
}

Result<void> WebWindow::load_url(std::string url) {
  return live([&] { webkit_web_view_load_uri(view_.get(), url.c_str()); });
}

Result<void> WebWindow::show_notice(std::string message) {
  return live([&] { notice_bar_->show(message); });
}

Result<void> WebWindow::show_error_view(std::string message) {
  return live([&] {
    // The error view replaces a notice that is still open, so the two do not stand together.
    notice_bar_->hide();
    error_view_->show(message);
  });
}

Result<void> WebWindow::show_unreachable_view(std::string message, std::chrono::milliseconds retry_in) {
  return live([&] {
    notice_bar_->hide();
    // The address comes from page_watch_, which follows the view's loads, so the caller supplies
    // only the message and the delay.
    error_view_->show_unreachable(message, page_watch_->unreachable_uri(), retry_in);
  });
}

Result<void> WebWindow::show_unresponsive_bar(std::string message) {
  return live([&] { unresponsive_bar_->show(message); });
}

Result<void> WebWindow::hide_unresponsive_bar() {
  return live([&] { unresponsive_bar_->hide(); });
}

// Puts a question to the user in this window. When permissions were not installed, or release()
// has dropped them, the answer is Dismissed and `answer` runs before this call returns, so a
// caller must be ready for that.
void WebWindow::prompt_permission(std::string question, std::function<void(PromptAnswer)> answer) {
  if (!permissions_) return answer(PromptAnswer::Dismissed);
  permissions_->prompt(std::move(question), std::move(answer));
}

}  // namespace hv::shell::gtk
