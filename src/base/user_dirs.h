#pragma once

// The user's directories as the XDG base directory rules name them, for the
// shell and the application alike.

#include <filesystem>
#include <optional>
#include <vector>

namespace hv {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; none when
// neither is set.
std::optional<std::filesystem::path> user_config_dir();
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::optional<std::filesystem::path> user_data_dir();
// The absolute folders of $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::filesystem::path> system_data_dirs();

}  // namespace hv
