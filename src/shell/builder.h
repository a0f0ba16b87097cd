#pragma once

// What the program hands the shell: window settings, the application's hooks
// and handlers. Plain data; the shell's implementation acts on it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "shell/menu_model.h"
#include "shell/network_failure.h"
#include "shell/permission.h"
#include "shell/session_cookies.h"
#include "shell/settings.h"
#include "shell/web_download_handler.h"
#include "shell/window.h"

namespace hv::shell {

class WindowBuilder {
 public:
  WindowBuilder(App& app, std::string label, std::string url);

  WindowBuilder& title(std::string title);
  WindowBuilder& user_agent(std::string user_agent);
  WindowBuilder& visible(bool visible);
  WindowBuilder& resizable(bool resizable);
  WindowBuilder& fullscreen(bool fullscreen);
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& disable_file_drop_handler();
  WindowBuilder& initialization_script(std::string script);
  WindowBuilder& site_style(SiteStyle style);
  WindowBuilder& link_rules(LinkRules rules);
  WindowBuilder& title_bar_transparent(bool transparent);

  // Creates the native window and its web view. Main thread only.
  Result<std::shared_ptr<Window>> build();

 private:
  App& app_;
  WindowSettings settings_;
};

// One command-bridge call from a page.
struct CommandCall {
  std::string name;
  std::string args;  // the argument object as JSON text
  // Sends the one reply: null for nullopt, else the error text as a JSON
  // string. Callable from any thread, once.
  std::function<void(std::optional<std::string> error)> reply;
  // The window whose document called: it answers the call (its notices, its
  // transfers, its page's cookies), whatever its role.
  std::shared_ptr<Window> window{};
  // Spends the user's unspent action (a key or button press) in the calling
  // document, for a command that asks the user; whether it had one. Main
  // thread. None: there is no action to spend.
  std::function<bool()> user_action{};
};

// The reply to a call of a command nothing handles: "command NAME not found",
// the name abbreviated, for a page may send any name.
std::string command_not_found(std::string_view name);

enum class WindowEventKind {
  CloseRequested,
  WebProcessCrashed,  // the page's web process ended abnormally; the window shows its last frame
  // WebKit ended the page's web process for using more memory than its limit.
  WebProcessOutOfMemory,
  PageUnresponsive,  // the page's web process stopped answering (a script that never ends)
  PageResponsive,    // it answers again
  PageUnreachable,   // the page's site could not be reached; the event's failure says why
  PageCommitted,     // a page is shown: its site answered
  NetworkAvailable,  // the desktop's network came back while the site could not be reached
};

struct WindowEvent {
  WindowEventKind kind;
  Window& window;
  bool prevent_close = false;  // a CloseRequested handler sets it to keep the window
  NetworkFailure failure{};    // of PageUnreachable
};

// A shell add-on: four hooks, all run on the main thread.
struct AddOn {
  std::function<void(App&)> initialize;               // before the setup hook
  std::function<void(App&, Window&)> window_created;  // window and web view exist
  std::function<void(Window&)> close_requested;       // every close request
  std::function<void(App&)> exit;                     // after the event loop ended
};

struct ApplicationParts {
  std::optional<Menu> menu;
  std::function<void(const MenuEvent&)> menu_event_handler;
  std::vector<AddOn> add_ons;
  std::function<void(App&, CommandCall)> command_handler;
  std::function<void(App&)> setup;
  std::function<void(WindowEvent&)> window_event_handler;
  WebDownloadHandler web_download_handler;
  // The desktop asks the running program to come forward: another launch of
  // the same application. Main thread.
  std::function<void(App&)> activate_handler;
  // Another launch hands the running program an address to show (the
  // desktop's open, as from the desktop entry's %u). Main thread.
  std::function<void(App&, const std::string&)> open_handler;
  std::shared_ptr<PermissionHandler> permission_handler;  // none: every request is denied
  std::shared_ptr<SessionCookieKeeper> session_cookies;   // none: session cookies end with the session
  // An icon in the desktop's tray where it has one; closing the main window
  // then hides it there.
  bool system_tray = false;
};

// What the shell is run with: the settings it reads itself.
struct Context {
  ShellSettings settings;
  // Cookies, storage and cache in memory only, gone when the program ends;
  // otherwise they are kept like a browser's.
  bool ephemeral_website_data = false;
  // The desktop's name of the application (shell/app_id.h), which also keeps
  // it to one instance per user session; empty: no single instance, and the
  // window class stays GTK's default.
  std::string application_id;
  // An address this launch was given to show: sent to the running instance
  // if there is one (its open handler gets it); empty for none.
  std::string open_address;
};

class ApplicationBuilder {
 public:
  ApplicationBuilder& menu(Menu menu);
  ApplicationBuilder& on_menu_event(std::function<void(const MenuEvent&)> handler);
  ApplicationBuilder& add_on(AddOn add_on);
  ApplicationBuilder& command_handler(std::function<void(App&, CommandCall)> handler);
  ApplicationBuilder& setup(std::function<void(App&)> hook);
  ApplicationBuilder& on_window_event(std::function<void(WindowEvent&)> handler);
  ApplicationBuilder& on_web_download(WebDownloadHandler handler);
  ApplicationBuilder& on_activate(std::function<void(App&)> handler);
  ApplicationBuilder& on_open(std::function<void(App&, const std::string&)> handler);
  ApplicationBuilder& permissions(std::shared_ptr<PermissionHandler> handler);
  ApplicationBuilder& session_cookies(std::shared_ptr<SessionCookieKeeper> keeper);
  ApplicationBuilder& system_tray(bool shown);

  // What was registered, for a shell implementation's run function.
  ApplicationParts build() &&;

 private:
  ApplicationParts parts_;
};

}  // namespace hv::shell
