// The program's entry point: loads the configuration, creates the services,
// registers the hooks and handlers with the GTK shell, and hands the main
// thread to its event loop.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include "app/config.h"
#include "app/invoke.h"
#include "app/menu.h"
#include "app/permissions.h"
#include "app/startup.h"
#include "app/web_download.h"
#include "app/window.h"
#include "base/fatal.h"
#include "services/http/client.h"
#include "services/permissions/store.h"
#include "services/task_pool.h"
#include "services/window_state/add_on.h"
#include "shell/builder.h"
#include "shell_gtk/run.h"

namespace hv {
namespace {

// Builds the main window hidden, then shows it (the window-state restore may
// already have shown it).
void setup(shell::App& app, LumoConfig config) {
  auto window = get_window(app, std::move(config));
  if (auto shown = window->show(); !shown) fatal("Failed to show the main window: " + shown.error().message);
}

// A close request minimises the window instead: the application keeps running
// until the user quits.
void on_window_event(shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  if (auto minimized = event.window.minimize(); !minimized) {
    fatal("Failed to minimize window: " + minimized.error().message);
  }
  event.prevent_close = true;
}

void warn(const std::string& message) { std::fprintf(stderr, "harbovane: %s\n", message.c_str()); }

void run_app() {
  auto [config, settings] = get_lumo_config();
  const auto data_dir = get_data_dir(settings);

  runtime::TaskPool tasks(std::max(2u, std::thread::hardware_concurrency()));
  http::CurlClient http;

  shell::ApplicationBuilder builder;
  if (config.menu.current()) builder.menu(build_menu()).on_menu_event(menu_event_handle);
  builder.add_on(window_state::make_window_state_add_on(window_state::kAllFlags));
  // Command tasks use the application, which ends with the event loop: the
  // transfers still running are cancelled and every queued task finishes
  // before it goes.
  builder.add_on(shell::AddOn{.exit = [&](shell::App&) {
    http.stop();
    tasks.shutdown();
  }});
  builder.command_handler(make_command_handler(Services{http, tasks}))
      .on_web_download(save_web_download)
      .setup([config = std::move(config)](shell::App& app) mutable { setup(app, std::move(config)); })
      .on_window_event(on_window_event)
      .permissions(std::make_shared<SitePermissions>(settings.remote_access,
                                                     permissions::Store::open(data_dir, warn), warn));
  if (auto ran = shell::gtk::run(std::move(builder).build(), shell::Context{std::move(settings)}); !ran) {
    fatal("Failed to run the application: " + ran.error().message);
  }
}

}  // namespace
}  // namespace hv

int main() { hv::run_app(); }
