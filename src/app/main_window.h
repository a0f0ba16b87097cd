#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "shell/app.h"
#include "shell/window.h"

namespace hv {

// The label of the main window, by which native code finds it.
inline constexpr const char* kMainWindowLabel = "lumo";

// The link rules that the page scripts and the window's navigation policy
// share (the page scripts' link_rules.json). Ends the process on a broken one.
shell::LinkRules read_link_rules(std::string_view text);

// The site style adjustments of a build, the table src/tools/site_styles.py
// writes: [{"hosts": [...], "css": "..."}, ...]. Ends the process on a broken one.
std::vector<shell::SiteStyle> read_site_styles(std::string_view text);

// Builds the main window, hidden, from the first window configuration, with the
// page scripts as initialization scripts. Ends the process on failure.
std::shared_ptr<shell::Window> get_window(shell::App& app, LumoConfig config);

}  // namespace hv
