/*
 * Works out the folders the program uses: downloads and website storage from the user's
 * directories, web extensions and modules from where the running executable lies.
 */
#include "shell_gtk/paths.h"

#include <glib.h>

#include <optional>
#include <system_error>

#include "shell/program_folders.h"

namespace hv::shell::gtk {

Result<std::filesystem::path> user_download_dir() {
  const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // An unset or empty setting falls back to Downloads in the home folder.
  std::filesystem::path dir =
      xdg && *xdg ? std::filesystem::path(xdg) : std::filesystem::path(g_get_home_dir()) / "Downloads";
  std::error_code error;
  // A directory that already exists is no error.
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

namespace {

// Gives an empty path when the link cannot be read, as the error is dropped.
std::filesystem::path running_program() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace

std::optional<std::filesystem::path> web_extensions_dir() {
  std::error_code error;
  // The first candidate that is a directory wins; one that cannot be examined counts as absent.
  for (const auto& dir : program_folders(running_program(), kWebExtensionFolder)) {
    if (std::filesystem::is_directory(dir, error)) return dir.lexically_normal();
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> module_folders() {
  return program_folders(running_program(), kModuleFolder);
}

}  // namespace hv::shell::gtk
