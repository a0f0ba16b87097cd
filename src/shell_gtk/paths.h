#pragma once

// The user's directories as the XDG base directory rules name them.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace hv::shell::gtk {

// The XDG download directory, else ~/Downloads; created when missing.
Result<std::filesystem::path> user_download_dir();

// Where WebKit keeps a program's website data and cache: a folder named by the
// bundle identifier in the XDG data and cache directories.
std::filesystem::path website_data_dir(std::string_view identifier);
std::filesystem::path website_cache_dir(std::string_view identifier);

}  // namespace hv::shell::gtk
