// The program's entry point: loads the configuration, registers the hooks and
// handlers with the shell, and hands the main thread to its event loop.

#include <utility>

#include "app/config.h"
#include "app/invoke.h"
#include "app/menu.h"
#include "app/window.h"
#include "fatal.h"
#include "shell/builder.h"
#include "shell/window_state/add_on.h"
#include "util.h"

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

void run_app() {
  auto [config, settings] = get_lumo_config();
  get_data_dir(settings);

  shell::ApplicationBuilder builder;
  if (config.menu.current()) builder.menu(build_menu()).on_menu_event(menu_event_handle);
  builder.add_on(shell::window_state::make_window_state_add_on(shell::window_state::kAllFlags));
  builder.command_handler(handle_command)
      .setup([config = std::move(config)](shell::App& app) mutable { setup(app, std::move(config)); })
      .on_window_event(on_window_event);
  if (auto ran = builder.run(shell::Context{std::move(settings)}); !ran) {
    fatal("Failed to run the application: " + ran.error().message);
  }
}

}  // namespace
}  // namespace hv

int main() { hv::run_app(); }
