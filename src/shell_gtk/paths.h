#pragma once

// The user's directories as the XDG base directory rules name them.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace hv::shell::gtk {

// The XDG download directory, else ~/Downloads; created when missing.
Result<std::filesystem::path> user_download_dir();

// Where WebKit keeps a program's website data and cache: a folder named by the
// bundle identifier in the XDG data and cache directories.
std::filesystem::path website_data_dir(std::string_view identifier);
std::filesystem::path website_cache_dir(std::string_view identifier);

// The folder of the program's web process extension, found from where the
// program is: in its build tree or where its package installs it.
std::optional<std::filesystem::path> web_extensions_dir();

// The folders, in the order looked in, of the modules the program loads when
// it first needs them (shell/program_folders.h), from where the program is.
std::vector<std::filesystem::path> module_folders();

}  // namespace hv::shell::gtk
