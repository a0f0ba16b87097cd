#include "base/user_dirs.h"

#include <cstdlib>
#include <string_view>

namespace hv {

namespace {

// `variable` when it is an absolute path, else `fallback` below $HOME.
std::optional<std::filesystem::path> user_dir(const char* variable, const char* fallback) {
  // Relative values are invalid by the XDG base directory rules and ignored.
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / fallback;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> user_config_dir() { return user_dir("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> user_data_dir() { return user_dir("XDG_DATA_HOME", ".local/share"); }

std::vector<std::filesystem::path> system_data_dirs() {
  std::vector<std::filesystem::path> dirs;
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view list = value != nullptr && value[0] != '\0' ? value : "/usr/local/share:/usr/share";
  while (!list.empty()) {
    const auto colon = list.find(':');
    const auto dir = list.substr(0, colon);
    if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return dirs;
}

}  // namespace hv
