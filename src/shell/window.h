#pragma once

// The shell's window as the rest of the program sees it: no toolkit types.
// Requests and queries run on the main thread, except evaluate_script,
// site_session and show_transfer, which any thread may call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/cookie.h"
#include "base/result.h"
#include "shell/link_rules.h"
#include "shell/permission.h"
#include "shell/transfer.h"

namespace hv::shell {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A monitor's rectangle in the shell's desktop coordinates, physical pixels.
// A window's own identity: no two windows of one run share it, also when
// they share a role (a window a page opened has its opener's).
enum class WindowId : std::uint64_t {};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

// How much of a window's size and place is the user's to keep.
struct Placement {
  // The window manager has fitted the window beside others or to screen
  // edges: its size and place are the manager's layout, not the user's.
  bool tiled = false;
  // The window system tells a window where it is and moves it when asked
  // (X11). A Wayland compositor alone places windows, never says where, and a
  // tiling one reports its layout as maximized.
  bool self_placed = true;
};

// A stylesheet for the documents of some hosts only: "example.com" is that
// host, "*.example.com" every host below it (not example.com itself).
struct SiteStyle {
  std::vector<std::string> hosts;
  std::string css;
};

// A window's settings, applied in this order when it is built.
struct WindowSettings {
  std::string label;
  std::string url;  // resolved against the program's own content origin
  std::string title;
  std::string user_agent;
  bool visible = true;
  bool resizable = true;
  bool fullscreen = false;
  double width = 800;  // inner size, logical pixels
  double height = 600;
  bool file_drop_handling = true;
  std::vector<std::string> initialization_scripts;  // run in this order
  // Applied from the first paint in the documents of their hosts, and never
  // handed to any other document.
  std::vector<SiteStyle> site_styles;
  LinkRules link_rules;
  bool title_bar_transparent = false;  // macOS only
};

// What a request made on the page's behalf carries: the web view's user agent
// and the cookies it holds, of every site (a client sends each host only its
// own).
struct SiteSession {
  std::string user_agent{};
  std::vector<Cookie> cookies{};
};

class Window {
 public:
  virtual ~Window() = default;

  // The window's role: "lumo" is the main window's, which the bridge access
  // rules and the window state name; a window a page opened has its opener's.
  virtual const std::string& label() const = 0;
  // The window itself, apart from its role.
  virtual WindowId id() const = 0;

  // Runs the script in the window's current document. Callable from any
  // thread; scripts run on the main thread in the order they were handed over.
  // Fails when the window is gone or the shell is shutting down.
  virtual Result<void> evaluate_script(std::string script) = 0;
  // Like evaluate_script; `failed` runs on the main thread when the page
  // could not run the script (it threw, or there was no document), and only
  // while the window lives.
  virtual Result<void> evaluate_script_or(std::string script, std::function<void()> failed) = 0;

  virtual Result<void> show() = 0;
  virtual Result<void> focus() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> set_fullscreen(bool fullscreen) = 0;
  virtual Result<void> set_decorations(bool decorated) = 0;
  virtual Result<void> set_inner_size(double logical_width, double logical_height) = 0;
  virtual Result<void> set_outer_position(PhysicalPosition position) = 0;

  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<bool> is_decorated() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;
  virtual Result<Placement> placement() = 0;

  // Reads the web view's session and hands it to `done` on the main thread,
  // or the reason it cannot be read: the cookies a request the page's site
  // starts may carry (its own, and other sites' SameSite=None ones). Any
  // thread; does not wait.
  virtual void site_session(std::function<void(Result<SiteSession>)> done) = 0;

  // Lists a transfer called `name` in the window's transfer indicator until
  // the returned object goes. Any thread.
  virtual std::unique_ptr<TransferIndicator> show_transfer(std::string name, CancelTransfer cancel) = 0;

  // Loads the current page again; an error view in its place goes away.
  virtual Result<void> reload() = 0;
  // Shows the page of `url` (an http or https address) in the window.
  virtual Result<void> load_url(std::string url) = 0;
  // Tells the user `message` for a few seconds in a bar above the page.
  virtual Result<void> show_notice(std::string message) = 0;
  // Puts a native view with `message` and a Reload button in place of the
  // page until the page is loaded again.
  virtual Result<void> show_error_view(std::string message) = 0;
  // The error view for a page whose site could not be reached: the page that
  // failed is asked for again after `retry_in`, or at once on reload(); the
  // view stays while it is on its way, and goes when a page is shown.
  virtual Result<void> show_unreachable_view(std::string message, std::chrono::milliseconds retry_in) = 0;
  // A bar above the page with `message`, Wait and Reload, until
  // hide_unresponsive_bar(): Wait hides it, Reload ends the page's web
  // process and loads the page again. After Wait, the window reports the page
  // unresponsive again when the user presses a key or button in it while it
  // still does not answer.
  virtual Result<void> show_unresponsive_bar(std::string message) = 0;
  virtual Result<void> hide_unresponsive_bar() = 0;

  // Asks the user, inside the window and out of the page's reach, the
  // question with Allow and Deny; `answer` runs once, with Dismissed when the
  // page or the window goes first.
  virtual void prompt_permission(std::string question, std::function<void(PromptAnswer)> answer) = 0;
};

}  // namespace hv::shell
