#pragma once

// The user's directories as the XDG base directory rules name them, for the
// shell and the application alike.

#include <filesystem>
#include <optional>

namespace hv {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; none when
// neither is set.
std::optional<std::filesystem::path> user_config_dir();

}  // namespace hv
