#pragma once

// A new site's app as the program file will carry it: its configuration
// documents from the installed program's own, with the site's address,
// name, identity, icon and links, checked with the program's own reader and
// packed into the configuration section.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "tools/icon_image.h"
#include "tools/install_files.h"
#include "tools/new_app/options.h"
#include "tools/new_app/site.h"
#include "tools/program_file.h"

namespace hv::tools {

struct NewApp {
  CheckedConfig checked;
  std::string package;  // the program's file name, and its Debian package's name
  std::string section;  // the configuration section of its program file
  std::vector<std::pair<int, std::string>> theme_icons;  // (pixels, PNG) of each hicolor size
};

// The identifier the tool chooses without --id: the host reversed, its port,
// and the name, so that two apps of one site with two names are two apps.
std::string default_identifier(const std::string& start_url, const std::string& name);

// Makes the app. `own_styles` is the checked table of the site's own style
// adjustments (as src/tools/site_styles.py writes it), if any.
Result<NewApp> make_app(const Options& options, const Site& site, const ProgramFile& source,
                        const IconImage& icon, const std::optional<std::string>& own_styles);

}  // namespace hv::tools
