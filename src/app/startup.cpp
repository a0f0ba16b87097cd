#include "app/startup.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/embedded.h"
#include "base/fatal.h"
#include "base/user_dirs.h"

HV_DECLARE_EMBEDDED_FILES(hv::config_files)

namespace hv {

std::pair<LumoConfig, ShellSettings> get_lumo_config() {
  return get_lumo_config(config_files::embedded_file("lumo.json").value_or(""),
                         config_files::embedded_file("shell.json").value_or(""));
}

std::pair<LumoConfig, ShellSettings> get_lumo_config(std::string_view lumo_json,
                                                     std::string_view shell_json) {
  auto config = parse_lumo_config(lumo_json);
  if (!config) fatal("Failed to parse lumo config: " + config.error().message);
  auto settings = parse_shell_settings(shell_json);
  if (!settings) fatal("Failed to parse shell settings: " + settings.error().message);
  return {std::move(config.value()), std::move(settings.value())};
}

std::filesystem::path get_data_dir(ShellSettings settings) {
  if (!settings.product_name) fatal("Failed to get data dirname: the shell settings have no product name");
  auto config_dir = user_config_dir();
  if (!config_dir) fatal("Failed to get data dirname");
  // A new account may have no configuration directory yet; the desktop's
  // rule is to make it, for its owner only. A failure shows below.
  struct stat status {};
  if (::stat(config_dir->c_str(), &status) != 0) {
    std::error_code ignored;
    if (std::filesystem::create_directories(*config_dir, ignored))
      std::filesystem::permissions(*config_dir, std::filesystem::perms::owner_all, ignored);
  }
  auto path = *config_dir / *settings.product_name;
  // Whatever already exists there is accepted as it is; only a missing entry
  // is created.
  if (::stat(path.c_str(), &status) != 0 && ::mkdir(path.c_str(), 0777) != 0) {
    fatal("Can't create dir " + path.string());
  }
  return path;
}

}  // namespace hv
