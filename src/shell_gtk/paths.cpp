#include "shell_gtk/paths.h"

#include <glib.h>

#include <optional>
#include <system_error>

namespace hv::shell::gtk {

Result<std::filesystem::path> user_download_dir() {
  const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::filesystem::path dir =
      xdg && *xdg ? std::filesystem::path(xdg) : std::filesystem::path(g_get_home_dir()) / "Downloads";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error)
    return Error{"Failed to create the Downloads directory " + dir.string() + ": " + error.message()};
  return dir;
}

std::filesystem::path website_data_dir(std::string_view identifier) {
  return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

std::filesystem::path website_cache_dir(std::string_view identifier) {
  return std::filesystem::path(g_get_user_cache_dir()) / identifier;
}

std::optional<std::filesystem::path> web_extensions_dir() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  // The build tree (and an app installed for the user, which has its copy
  // there too), the package's place seen from the program's, the same place
  // of a site's app packaged under its own name, and the package's place
  // itself for a copy of the program installed elsewhere.
  const auto own_name = std::filesystem::read_symlink("/proc/self/exe", error).filename();
  const std::filesystem::path candidates[] = {
      program / "web-extensions", program / HARBOVANE_WEB_EXTENSIONS_FROM_PROGRAM,
      program / ".." / "lib" / own_name / "web-extensions", HARBOVANE_WEB_EXTENSIONS_INSTALLED};
  for (const auto& dir : candidates) {
    if (std::filesystem::is_directory(dir, error)) return dir.lexically_normal();
  }
  return std::nullopt;
}

}  // namespace hv::shell::gtk
