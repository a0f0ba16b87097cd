#include "shell_gtk/application.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/callback_guard.h"
#include "base/user_dirs.h"
#include "shell/bridge_access.h"
#include "shell_gtk/desktop/activation.h"
#include "shell_gtk/exit_signals.h"
#include "shell_gtk/paths.h"
#include "shell_gtk/web/content_scheme.h"
#include "shell_gtk/web/web_context.h"
#include "shell_gtk/window/window_icon.h"

namespace hv::shell::gtk {
namespace {

// The session bus the single-instance registration connected to, or null.
GDBusConnection* session_bus(GApplication* registered) {
  return registered ? g_application_get_dbus_connection(registered) : nullptr;
}

// How long the main loop keeps running after the windows are gone, so that
// WebKit writes cookies and local storage it still holds.
constexpr guint kFlushMilliseconds = 300;

// Kept with the website data, which holds the cached pages they are about.
std::shared_ptr<SignInSites> sign_in_sites(const std::string& identifier, bool ephemeral) {
  if (ephemeral) return std::make_shared<SignInSites>();
  return std::make_shared<SignInSites>(website_data_dir(identifier) / "sign-in-sites");
}

void run_main_loop_for(guint milliseconds) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(
      milliseconds,
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace

Application::Application(ApplicationParts parts, Context context, GObjectPtr<GApplication> registered)
    : parts_(std::move(parts)),
      context_(std::move(context)),
      registered_(std::move(registered)),
      web_context_(create_web_context(context_.settings.identifier, context_.ephemeral_website_data
                                                                        ? WebsiteData::Ephemeral
                                                                        : WebsiteData::Persistent)),
      spell_checking_(web_context_.get()),
      sign_in_sites_(sign_in_sites(context_.settings.identifier, context_.ephemeral_website_data)),
      web_downloads_(
          web_context_.get(), *this, [this](WebKitWebView* view) { return window_of(view); },
          std::move(parts_.web_download_handler)),
      notifications_(context_.settings.product_name.value_or(context_.settings.identifier),
                     registered_.get()),
      color_scheme_(session_bus(registered_.get())),
      launcher_(session_bus(registered_.get()), context_.application_id),
      launch_token_(take_launch_token()) {
  set_default_window_icon();
  if (registered_) {
    g_signal_connect(registered_.get(), "activate", G_CALLBACK(activate_cb), this);
    g_signal_connect(registered_.get(), "open", G_CALLBACK(open_cb), this);
  }
  if (parts_.permission_handler)
    initialize_notification_permissions(web_context_.get(), parts_.permission_handler);
  if (parts_.session_cookies && !context_.ephemeral_website_data)
    kept_cookies_.emplace(web_context_.get(), parts_.session_cookies);
  if (parts_.system_tray) {
    tray_ = std::make_unique<Tray>(
        session_bus(registered_.get()), context_.application_id,
        context_.settings.product_name.value_or(context_.settings.identifier),
        Tray::Actions{[this] { return first_window(); }, [this] { quit_when_pages_leave(); }});
  }
}

Application::~Application() {
  if (registered_) g_signal_handlers_disconnect_by_data(registered_.get(), this);
  close_all_windows();
}

void Application::activate_cb(GApplication*, gpointer self) {
  guard_callback("presenting the application", [self] {
    auto* application = static_cast<Application*>(self);
    if (application->running_ && application->parts_.activate_handler)
      application->parts_.activate_handler(*application);
  });
}

void Application::open_cb(GApplication*, GFile** files, gint count, gchar*, gpointer self) {
  guard_callback("showing an address another launch gave", [&] {
    auto* application = static_cast<Application*>(self);
    if (!application->running_ || !application->parts_.open_handler) return;
    for (gint i = 0; i < count; ++i) {
      g_autofree char* uri = g_file_get_uri(files[i]);
      if (uri) application->parts_.open_handler(*application, uri);
    }
  });
}

void Application::first_load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  guard_callback("a first page load", [&] {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* application = static_cast<Application*>(self);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(first_load_changed_cb), self);
    if (application->first_load_seen_) return;
    application->first_load_seen_ = true;
    // Once a run, on its first page: the user sees the window, not the terminal's warning.
    if (web_extensions_dir()) return;
    if (auto window = application->window_of(view)) (void)window->show_notice(kWithoutWebExtensionNotice);
    application->spell_checking_.turn_on();
  });
}

void Application::run() {
  {
    // Installed first: a signal during start-up ends the program in order too,
    // as soon as the event loop runs.
    ExitSignals signals([this] { exit(); });
    for (auto& add_on : parts_.add_ons) {
      if (add_on.initialize) add_on.initialize(*this);
    }
    if (parts_.setup) parts_.setup(*this);
    running_ = true;
    gtk_main();
    running_ = false;
  }
  // While the services still run: a page may still call them as the store answers.
  if (kept_cookies_) kept_cookies_->save_now();
  for (auto& add_on : parts_.add_ons) {
    if (add_on.exit) add_on.exit(*this);
  }
  // Before the windows go, so that WebKit hears of it in the moment below;
  // no half-written file is left.
  web_downloads_.cancel_all("the program is quitting");
  close_all_windows();
  run_main_loop_for(kFlushMilliseconds);
}

std::shared_ptr<Window> Application::find_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return nullptr;
  return found->second;
}

std::optional<std::filesystem::path> Application::app_config_dir() {
  auto dir = hv::user_config_dir();
  if (!dir) return std::nullopt;
  return *dir / context_.settings.identifier;
}

Result<std::filesystem::path> Application::download_dir() { return user_download_dir(); }

Result<std::shared_ptr<Window>> Application::create_window(WindowSettings settings) {
  auto address = resolve_content_address(settings.url);
  if (!address) return address.error();
  if (find_window(settings.label))
    return Error{"a window labelled \"" + settings.label + "\" exists already"};

  // The window asks for its page as it is made, before an add-on may show it;
  // the load ends in a later turn of the main loop, where the watch below sees it.
  auto window =
      std::make_shared<WebWindow>(web_context_.get(), describe_window(std::move(settings), *address));
  if (!first_load_seen_) {
    g_signal_connect(window->web_view(), "load-changed", G_CALLBACK(first_load_changed_cb), this);
  }
  launcher_.follow_page(window->web_view(), *address);
  if (tray_) tray_->follow_window(window->gtk_window());
  present_with_launch_token(window->gtk_window(), std::exchange(launch_token_, {}));
  {
    std::lock_guard lock(mutex_);
    windows_.emplace(window->label(), window);
  }
  for (auto& add_on : parts_.add_ons) {
    if (add_on.window_created) add_on.window_created(*this, *window);
  }
  return std::shared_ptr<Window>(window);
}

WindowDescription Application::describe_window(WindowSettings settings,
                                               std::variant<std::string, OpenedWindow> content) {
  const bool opened = std::holds_alternative<OpenedWindow>(content);
  auto hosts = own_hosts(settings.url, context_.settings.remote_access);
  WindowDescription description{
      .id = WindowId{++last_window_id_},
      .settings = std::move(settings),
      .content = std::move(content),
      .own_hosts = std::move(hosts),
      .handlers = {
          .close_requested =
              [this, opened](WebWindow& window) {
                if (!opened) return close_requested(window);
                // A window the page opened closes, once its page lets it go.
                window.close_when_page_leaves();
                return true;
              },
          .destroyed = [this](WebWindow& window) { window_destroyed(window); },
          .page_event =
              [this](WindowEvent& event) {
                if (parts_.window_event_handler) parts_.window_event_handler(event);
              },
          .open_requested = [this](WebWindow& opener, bool blank) { return open_window(opener, blank); },
          .find_page = [this](std::uint64_t page) { return window_showing(page); }},
      .command =
          [this](CommandCall call) {
            if (call.name == kSetAppBadgeCommand) return launcher_.set_badge(std::move(call));
            if (parts_.command_handler) return parts_.command_handler(*this, std::move(call));
            call.reply(command_not_found(call.name));
          },
      .bridge_rules = context_.settings.remote_access,
      .untitled_name = context_.settings.product_name.value_or(context_.settings.identifier),
  };
  if (parts_.permission_handler) description.permissions.emplace(parts_.permission_handler, notifications_);
  description.sign_in_sites = sign_in_sites_;
  // The menu bar is the main window's.
  if (parts_.menu && !opened) {
    description.menu = WindowMenu{
        .menu = *parts_.menu,
        .custom =
            [this](const MenuEvent& event) {
              if (parts_.menu_event_handler) parts_.menu_event_handler(event);
            },
        .quit = [this] { quit_when_pages_leave(); },
    };
  }
  return description;
}

WebKitWebView* Application::open_window(WebWindow& opener, bool blank) {
  WindowSettings settings = opener.settings();
  settings.visible = false;  // until WebKit says the page may be shown
  settings.fullscreen = false;
  settings.resizable = true;
  settings.title.clear();
  OpenedWindow from{.opener = opener.shared_from_this(), .blank = blank};
  auto window =
      std::make_shared<WebWindow>(web_context_.get(), describe_window(std::move(settings), std::move(from)));
  std::lock_guard lock(mutex_);
  opened_windows_.push_back(window);
  return window->web_view();
}

std::shared_ptr<WebWindow> Application::live_window(const std::function<bool(const WebWindow&)>& is) {
  std::lock_guard lock(mutex_);
  for (const auto& window : opened_windows_) {
    if (is(*window)) return window;
  }
  for (const auto& [label, window] : windows_) {
    if (is(*window)) return window;
  }
  return nullptr;
}

std::shared_ptr<WebWindow> Application::window_showing(std::uint64_t page) {
  return live_window([page](const WebWindow& window) {
    return window.web_view() && webkit_web_view_get_page_id(window.web_view()) == page;
  });
}

std::shared_ptr<Window> Application::window_of(WebKitWebView* view) {
  auto found = live_window([view](const WebWindow& window) { return window.web_view() == view; });
  return found ? found->answering() : nullptr;
}

GtkWindow* Application::first_window() {
  std::lock_guard lock(mutex_);
  return windows_.empty() ? nullptr : windows_.begin()->second->gtk_window();
}

void Application::exit() {
  // Any thread may ask; the loop is left on the main thread, with the
  // display's events and bus signals and ahead of WebKit's page messages: at
  // idle priority it would wait behind a flood of those for as long as it
  // lasts (and above the display's events see shell_gtk/exit_signals.cpp).
  g_idle_add_full(G_PRIORITY_DEFAULT, quit_cb, nullptr, nullptr);
}

void Application::quit_when_pages_leave() {
  std::vector<std::weak_ptr<WebWindow>> windows;
  {
    std::lock_guard lock(mutex_);
    for (auto& [label, window] : windows_) windows.push_back(window);
    windows.insert(windows.end(), opened_windows_.begin(), opened_windows_.end());
  }
  ask_pages_to_leave(std::move(windows));
}

void Application::ask_pages_to_leave(std::vector<std::weak_ptr<WebWindow>> windows) {
  // One question at a time, the last opened window first; Stay in any keeps
  // the program running.
  while (!windows.empty()) {
    auto window = windows.back().lock();
    windows.pop_back();
    if (!window) continue;
    window->ask_to_leave([this, windows = std::move(windows)](bool leave) mutable {
      if (leave) ask_pages_to_leave(std::move(windows));
    });
    return;
  }
  exit();
}

gboolean Application::quit_cb(gpointer) {
  // A dialog of the program (printing, choosing a file) may run a loop of its
  // own, which would hold the quit until the user closed it: they are closed
  // as if dismissed.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) g_object_ref(item->data);
  for (GList* item = toplevels; item; item = item->next) {
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
  }
  g_list_free_full(toplevels, g_object_unref);
  if (gtk_main_level() > 0) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

bool Application::close_requested(WebWindow& window) {
  for (auto& add_on : parts_.add_ons) {
    if (add_on.close_requested) add_on.close_requested(window);
  }
  // With the icon in the tray, closing hides the window there; the tray and
  // another launch bring it back.
  if (tray_ && tray_->shown()) {
    tray_->hide_window(window.gtk_window());
    return true;
  }
  WindowEvent event{WindowEventKind::CloseRequested, window};
  if (parts_.window_event_handler) parts_.window_event_handler(event);
  return event.prevent_close;
}

void Application::window_destroyed(WebWindow& window) {
  std::shared_ptr<WebWindow> last_reference;
  bool none_left = false;
  {
    std::lock_guard lock(mutex_);
    auto opened =
        std::ranges::find_if(opened_windows_, [&](const auto& held) { return held.get() == &window; });
    if (opened != opened_windows_.end()) {
      last_reference = std::move(*opened);
      opened_windows_.erase(opened);
      return;
    }
    auto found = windows_.find(window.label());
    if (found == windows_.end()) return;
    last_reference = std::move(found->second);
    windows_.erase(found);
    none_left = windows_.empty();
  }
  if (none_left && running_) exit();
}

void Application::close_all_windows() {
  std::vector<std::shared_ptr<WebWindow>> windows;
  {
    std::lock_guard lock(mutex_);
    windows = opened_windows_;
    for (auto& [label, window] : windows_) windows.push_back(window);
  }
  for (auto& window : windows) window->close();
}

}  // namespace hv::shell::gtk
