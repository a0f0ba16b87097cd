/*
 * Collects what the program wants from the shell, one chained call at a time, and hands it over in
 * one piece. The window builder fills a settings object and passes it to the application, which
 * creates the window; the application builder fills a set of hooks and handlers for the shell to
 * run with. Calling a setter again replaces the earlier value, except for scripts, site styles and
 * add-ons, which add up in call order. Building moves the collected data out, so a builder is good
 * for one build.
 */
#include "shell/builder.h"

#include <utility>

#include "base/utf8.h"

namespace hv::shell {

std::string command_not_found(std::string_view name) { return "command " + abbreviate(name) + " not found"; }

// Keeps a reference to `app`, not a copy, so the application must outlive the builder.
WindowBuilder::WindowBuilder(App& app, std::string label, std::string url) : app_(app) {
  settings_.label = std::move(label);
  settings_.url = std::move(url);
}

WindowBuilder& WindowBuilder::title(std::string title) {
  settings_.title = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::user_agent(std::string user_agent) {
  settings_.user_agent = std::move(user_agent);
  return *this;
}

WindowBuilder& WindowBuilder::visible(bool visible) {
  settings_.visible = visible;
  return *this;
}

WindowBuilder& WindowBuilder::resizable(bool resizable) {
  settings_.resizable = resizable;
  return *this;
}

WindowBuilder& WindowBuilder::fullscreen(bool fullscreen) {
  settings_.fullscreen = fullscreen;
  return *this;
}

// Width and height are always set together and stored as given, without a range check.
WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  settings_.width = width;
  settings_.height = height;
  return *this;
}

// One way only: the builder has no call that turns the handling back on.
WindowBuilder& WindowBuilder::disable_file_drop_handler() {
  settings_.file_drop_handling = false;
  return *this;
}

// Appends, so separate features can each add a script without displacing another's.
WindowBuilder& WindowBuilder::initialization_script(std::string script) {
  settings_.initialization_scripts.push_back(std::move(script));
  return *this;
}

WindowBuilder& WindowBuilder::site_style(SiteStyle style) {
  settings_.site_styles.push_back(std::move(style));
  return *this;
}

WindowBuilder& WindowBuilder::link_rules(LinkRules rules) {
  settings_.link_rules = std::move(rules);
  return *this;
}

WindowBuilder& WindowBuilder::title_bar_transparent(bool transparent) {
  settings_.title_bar_transparent = transparent;
  return *this;
}

// The settings are moved out even if creating the window then fails, so a retry needs a new
// builder.
Result<std::shared_ptr<Window>> WindowBuilder::build() { return app_.create_window(std::move(settings_)); }

ApplicationBuilder& ApplicationBuilder::menu(Menu menu) {
  parts_.menu = std::move(menu);
  return *this;
}

// There is a single slot: a second handler replaces the first instead of running beside it.
ApplicationBuilder& ApplicationBuilder::on_menu_event(std::function<void(const MenuEvent&)> handler) {
  parts_.menu_event_handler = std::move(handler);
  return *this;
}

// Unlike the single handlers, add-ons accumulate, so several can watch the same window or exit.
ApplicationBuilder& ApplicationBuilder::add_on(AddOn add_on) {
  parts_.add_ons.push_back(std::move(add_on));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::command_handler(std::function<void(App&, CommandCall)> handler) {
  parts_.command_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(std::function<void(App&)> hook) {
  parts_.setup = std::move(hook);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::on_window_event(std::function<void(WindowEvent&)> handler) {
  parts_.window_event_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::on_web_download(WebDownloadHandler handler) {
  parts_.web_download_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::on_activate(std::function<void(App&)> handler) {
  parts_.activate_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::on_open(std::function<void(App&, const std::string&)> handler) {
  parts_.open_handler = std::move(handler);
  return *this;
}

// Ownership is shared, so the caller may keep its own pointer to the handler; passing null is the
// same as never calling this.
ApplicationBuilder& ApplicationBuilder::permissions(std::shared_ptr<PermissionHandler> handler) {
  parts_.permission_handler = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::session_cookies(std::shared_ptr<SessionCookieKeeper> keeper) {
  parts_.session_cookies = std::move(keeper);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::system_tray(bool shown) {
  parts_.system_tray = shown;
  return *this;
}

// Callable only on an rvalue, as in std::move(builder).build(), which makes it visible at the call
// that the builder is used up.
ApplicationParts ApplicationBuilder::build() && { return std::move(parts_); }

}  // namespace hv::shell
