#include "base/user_dirs.h"

#include <cstdlib>

namespace hv {

std::optional<std::filesystem::path> user_config_dir() {
  // Relative values are invalid by the XDG base directory rules and ignored.
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && config_home[0] == '/') return std::filesystem::path(config_home);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

}  // namespace hv
