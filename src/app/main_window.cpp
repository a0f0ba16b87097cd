#include "app/main_window.h"

#include <string>
#include <utility>

#include "base/embedded.h"
#include "base/fatal.h"
#include "shell/builder.h"

HV_DECLARE_EMBEDDED_FILES(hv::page_scripts)

namespace hv {
namespace {

constexpr const char* kTitleFlagScript = "window.lumoWindowTitleTransparent = true;";

std::string page_script(std::string_view name) {
  auto text = page_scripts::embedded_file(name);
  if (!text) fatal("Failed to build window: page script " + std::string(name) + " is missing");
  return std::string(*text);
}

}  // namespace

std::shared_ptr<shell::Window> get_window(shell::App& app, LumoConfig config) {
  if (config.windows.empty()) fatal("At least one window configuration is required");
  WindowConfig window = std::move(config.windows.front());
  if (window.url_type != "web" && window.url_type != "local") fatal("url type can only be web or local");

  shell::WindowBuilder builder(app, kMainWindowLabel, std::move(window.url));
  builder.title("")
      .user_agent(config.user_agent.current())
      .visible(false)
      .resizable(window.resizable)
      .fullscreen(window.fullscreen)
      .inner_size(window.width, window.height)
      .disable_file_drop_handler();
  builder.initialization_script(page_script("dialog.js"))
      .initialization_script(page_script("event.js"))
      .initialization_script(page_script("style.js"));
  if (window.transparent) builder.initialization_script(kTitleFlagScript);
  builder.title_bar_transparent(window.transparent);

  auto built = builder.build();
  if (!built) fatal("Failed to build window: " + built.error().message);
  return std::move(built).value();
}

}  // namespace hv
