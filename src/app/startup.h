#pragma once

// Start-up: the compiled-in configuration and the data directory.

#include <filesystem>
#include <string_view>
#include <utility>

#include "app/config.h"

namespace hv {

// Parses the compiled-in application configuration, then the shell settings.
// Ends the process with "Failed to parse lumo config: ..." (or the shell
// settings' counterpart) when either cannot be read.
std::pair<LumoConfig, ShellSettings> get_lumo_config();
// The same for the given documents instead of the compiled-in ones.
std::pair<LumoConfig, ShellSettings> get_lumo_config(std::string_view lumo_json, std::string_view shell_json);

// <user configuration directory>/<product name>, created (that one directory
// only) when nothing exists there yet. Ends the process on failure.
std::filesystem::path get_data_dir(ShellSettings settings);

}  // namespace hv
