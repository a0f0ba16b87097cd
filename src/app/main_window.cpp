/*
 * Builds the app's main window from a window configuration and files embedded in the program.
 * get_window takes the configuration by value, gives the builder the page scripts, link rules and
 * site styles, and builds last. Both JSON tables are read the same way: the loops just stop at an
 * error, and one failed() check after end_document ends the process with the reader's message.
 * Failures go to fatal, so get_window returns only once the build has succeeded.
 */
#include "app/main_window.h"

#include <string>
#include <utility>

#include "base/embedded.h"
#include "base/fatal.h"
#include "base/json/reader.h"
#include "shell/builder.h"

HV_DECLARE_EMBEDDED_FILES(hv::page_scripts)
HV_DECLARE_EMBEDDED_FILES(hv::config_files)

namespace hv {
namespace {

// Added only for a transparent title bar; otherwise nothing here sets the property, so a script
// finds it undefined rather than false.
constexpr const char* kTitleFlagScript = "window.lumoWindowTitleTransparent = true;";

std::string page_script(std::string_view name) {
  auto text = page_scripts::embedded_file(name);
  if (!text) fatal("Failed to build window: page script " + std::string(name) + " is missing");
  return std::string(*text);
}

// Reports no error itself: on one it returns the strings read so far, and the caller must check
// failed() before using them.
std::vector<std::string> read_strings(json::Reader& reader) {
  std::vector<std::string> strings;
  if (!reader.begin_array("an array of strings")) return strings;
  while (reader.next_element()) strings.push_back(reader.read_string());
  return strings;
}

}  // namespace

std::vector<shell::SiteStyle> read_site_styles(std::string_view text) {
  json::Reader reader(text);
  std::vector<shell::SiteStyle> styles;
  if (reader.begin_array("the site style adjustments")) {
    while (reader.next_element()) {
      if (!reader.begin_object("a site's style adjustments")) break;
      shell::SiteStyle style;
      json::Key key;
      while (reader.next_key(key)) {
        if (key.name == "hosts") {
          style.hosts = read_strings(reader);
        } else if (key.name == "css") {
          style.css = reader.read_string();
        } else {
          // The value of an unknown key must still be consumed, or next_key would start in the
          // middle of it. Unknown keys are thus no error.
          reader.skip_value();
        }
      }
      styles.push_back(std::move(style));
    }
  }
  reader.end_document();
  if (reader.failed()) fatal("Failed to build window: site_styles.json: " + reader.error()->message);
  return styles;
}

shell::LinkRules read_link_rules(std::string_view text) {
  json::Reader reader(text);
  shell::LinkRules rules;
  if (reader.begin_object("the link rules")) {
    json::Key key;
    while (reader.next_key(key)) {
      if (key.name == "fileExtensions") {
        rules.file_extensions = read_strings(reader);
      } else if (key.name == "noDownloadHosts") {
        rules.no_download_hosts = read_strings(reader);
      } else {
        reader.skip_value();
      }
    }
  }
  reader.end_document();
  if (reader.failed()) fatal("Failed to build window: link_rules.json: " + reader.error()->message);
  return rules;
}

std::shared_ptr<shell::Window> get_window(shell::App& app, LumoConfig config) {
  if (config.windows.empty()) fatal("At least one window configuration is required");
  // Moves out only the first window, so config.user_agent is still whole when the builder reads it
  // below. Further windows are ignored.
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
      .initialization_script(page_script("style.js"))
      .initialization_script(page_script("protocol_handler.js"))
      .link_rules(read_link_rules(page_script("link_rules.json")));
  // This build's site style adjustments come with its configuration (cmake/Program.cmake).
  auto site_styles = config_files::embedded_file("site_styles.json");
  if (!site_styles) fatal("Failed to build window: the site style adjustments are missing");
  // An empty table, [], is valid and adds no style; only a missing or broken one ends the process.
  for (auto& style : read_site_styles(*site_styles)) builder.site_style(std::move(style));
  if (window.transparent) builder.initialization_script(kTitleFlagScript);
  builder.title_bar_transparent(window.transparent);

  auto built = builder.build();
  if (!built) fatal("Failed to build window: " + built.error().message);
  return std::move(built).value();
}

}  // namespace hv
