// The program's entry point: loads the configuration, creates the services,
// registers the hooks and handlers with the GTK shell, and hands the main
// thread to its event loop.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_links.h"
#include "app/command_line.h"
#include "app/config.h"
#include "app/invoke.h"
#include "app/main_window.h"
#include "app/menu.h"
#include "app/page_recovery.h"
#include "app/protocol_handlers.h"
#include "app/site_permissions.h"
#include "app/startup.h"
#include "app/web_download.h"
#include "base/embedded.h"
#include "base/fatal.h"
#include "base/user_dirs.h"
#include "base/warn.h"
#include "services/http/module_client.h"
#include "services/pending_file.h"
#include "services/session_cookies/keeper.h"
#include "services/site_permissions/store.h"
#include "services/task_pool.h"
#include "services/window_state/add_on.h"
#include "shell/app_id.h"
#include "shell/bridge_access.h"
#include "shell/builder.h"
#include "shell_gtk/paths.h"
#include "shell_gtk/run.h"

HV_DECLARE_EMBEDDED_FILES(hv::config_files)

namespace hv {
namespace {

// Builds the main window hidden, then shows it (the window-state restore may
// already have shown it).
void setup(shell::App& app, LumoConfig config) {
  auto window = get_window(app, std::move(config));
  if (auto shown = window->show(); !shown) fatal("Failed to show the main window: " + shown.error().message);
}

// A close request minimises the window instead: the application keeps running
// until the user quits. A page that crashed, hangs or cannot reach its site
// is brought back.
void on_window_event(shell::WindowEvent& event, PageRecovery& recovery) {
  if (recovery.answer(event)) return;
  if (auto minimized = event.window.minimize(); !minimized) {
    fatal("Failed to minimize window: " + minimized.error().message);
  }
  event.prevent_close = true;
}

// Another launch of the program asks for the window: de-minimised, raised
// and focused.
void present_main_window(shell::App& app) {
  auto window = app.find_window(kMainWindowLabel);
  if (!window) return;
  if (auto shown = window->show(); !shown) {
    warn("cannot show the window: " + shown.error().message);
  } else if (auto focused = window->focus(); !focused) {
    warn("cannot focus the window: " + focused.error().message);
  }
}

// Another launch was given an address: one of the app's own (or of a scheme
// it handles) is shown in the window, brought forward; any other goes out.
void open_address(shell::App& app, const std::string& address, const std::vector<std::string>& own_hosts,
                  const std::vector<SchemeHandler>& handlers) {
  const auto routed = route_address(address, own_hosts, handlers);
  if (routed.route == AddressRoute::Browser) {
    if (auto handed = shell::gtk::hand_to_desktop(routed.url); !handed) warn(handed.error().message);
    return;
  }
  present_main_window(app);
  if (auto window = app.find_window(kMainWindowLabel)) {
    if (auto loaded = window->load_url(routed.url); !loaded)
      warn("cannot show " + routed.url + ": " + loaded.error().message);
  }
}

// Where the link schemes the pages register are kept: the data directory, and
// the user's copy of the desktop entry named by the application id.
HandlerPlaces handler_places(const std::filesystem::path& data_dir, const std::string& id) {
  HandlerPlaces places{.data_dir = data_dir, .user_entry = {}, .system_entries = {}};
  const auto entry = std::filesystem::path("applications") / (id + ".desktop");
  if (id.empty()) return places;
  if (auto user = user_data_dir()) places.user_entry = *user / entry;
  for (const auto& dir : system_data_dirs()) places.system_entries.push_back(dir / entry);
  return places;
}

// The desktop's id of the application; without a valid one the program runs
// as before, one process per launch.
std::string application_id(const ShellSettings& settings) {
  auto id = shell::application_id(settings.identifier);
  if (id) return std::move(id).value();
  warn("running without a single instance: " + id.error().message);
  return {};
}

// Answers --version, --help and a wrong option; returns the exit status when
// the program ends there. An address given is put in `address`.
std::optional<int> answer_command_line(std::span<char*> argv, const ShellSettings& settings,
                                       std::string& address) {
  std::vector<std::string_view> arguments(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  const std::string_view program = argv.empty() ? "harbovane" : std::string_view(argv.front());
  const auto command_line = parse_command_line(arguments, program.substr(program.rfind('/') + 1), settings);
  switch (command_line.action) {
    case CommandLineAction::Run: address = command_line.address; return std::nullopt;
    case CommandLineAction::PrintVersion:
    case CommandLineAction::PrintHelp: std::fputs(command_line.text.c_str(), stdout); return 0;
    case CommandLineAction::Misused: std::fputs(command_line.text.c_str(), stderr); return 2;
  }
  return std::nullopt;
}

int run_app(std::span<char*> argv) {
  auto [config, settings] = get_lumo_config();
  std::string address;
  if (auto status = answer_command_line(argv, settings, address)) return *status;
  auto links = parse_app_links(config_files::embedded_file("app_links.json").value_or(""));
  if (!links) fatal("Failed to parse the app's links: " + links.error().message);
  const auto hosts =
      shell::own_hosts(config.windows.empty() ? "" : config.windows.front().url, settings.remote_access);
  const auto data_dir = get_data_dir(settings);
  auto id = application_id(settings);
  ProtocolHandlers handlers(links->scheme_handlers, hosts, handler_places(data_dir, id), warn,
                            refresh_entry_cache);
  if (!address.empty()) {
    // An address of the app's own shows in its window: this one's first page,
    // or the running instance's.
    auto routed = route_address(address, hosts, handlers.handlers());
    if (routed.route == AddressRoute::Browser) {
      if (auto handed = shell::gtk::hand_to_desktop(routed.url); !handed) {
        std::fprintf(stderr, "%s\n", handed.error().message.c_str());
        return 1;
      }
      return 0;
    }
    address = std::move(routed.url);
    if (!config.windows.empty()) config.windows.front().url = address;
  }

  // Before what runs downloads, so that it outlives the names they hold.
  NameMemo names;
  runtime::TaskPool tasks(std::max(2u, std::thread::hardware_concurrency()));
  http::ModuleClient http(shell::gtk::module_folders());
  PageRecovery recovery;

  shell::ApplicationBuilder builder;
  builder.session_cookies(std::make_shared<session_cookies::Keeper>(data_dir, hosts, warn));
  if (config.menu.current()) builder.menu(build_menu()).on_menu_event(menu_event_handle);
  builder.add_on(window_state::make_window_state_add_on(window_state::kAllFlags));
  // Command tasks use the application, which ends with the event loop: the
  // transfers still running are cancelled, and the calls still queued are
  // answered without their work, before it goes.
  shell::AddOn stop_services;
  stop_services.exit = [&](shell::App&) {
    http.stop();
    tasks.shutdown();
  };
  builder.add_on(std::move(stop_services));
  builder.system_tray(config.system_tray.current());
  builder
      .command_handler([commands = make_command_handler(Services{http, tasks, names}), &handlers](
                           shell::App& app, shell::CommandCall call) {
        if (call.name == kRegisterProtocolHandler) return handlers.register_from_page(std::move(call));
        commands(app, std::move(call));
      })
      .on_web_download([&names](shell::App& app, std::shared_ptr<shell::Window> window) {
        return save_web_download(app, names, std::move(window));
      })
      .setup([config = std::move(config), &tasks](shell::App& app) mutable {
        setup(app, std::move(config));
        // Partial files of an instance that was killed are removed off the
        // main thread, so that they never delay the window.
        if (auto dir = app.download_dir()) tasks.spawn([dir = *dir] { PendingFile::remove_abandoned(dir); });
      })
      .on_window_event([&recovery](shell::WindowEvent& event) { on_window_event(event, recovery); })
      .on_activate(present_main_window)
      .on_open([&hosts, &handlers](shell::App& app, const std::string& url) {
        open_address(app, url, hosts, handlers.handlers());
      })
      .permissions(std::make_shared<SitePermissions>(settings.remote_access,
                                                     site_permissions::Store::open(data_dir, warn), warn));
  shell::Context context{
      .settings = std::move(settings), .application_id = std::move(id), .open_address = std::move(address)};
  if (auto ran = shell::gtk::run(std::move(builder).build(), std::move(context)); !ran) {
    fatal("Failed to run the application: " + ran.error().message);
  }
  return 0;
}

}  // namespace
}  // namespace hv

int main(int argc, char* argv[]) { return hv::run_app(std::span(argv, static_cast<std::size_t>(argc))); }
