#pragma once

// Start-up helpers and the pieces the download commands share.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/config.h"
#include "shell/window.h"

namespace hv {

// Parses the compiled-in application configuration, then the shell settings.
// Ends the process with "Failed to parse lumo config: ..." (or the shell
// settings' counterpart) when either cannot be read.
std::pair<LumoConfig, ShellSettings> get_lumo_config();
// The same for the given documents instead of the compiled-in ones.
std::pair<LumoConfig, ShellSettings> get_lumo_config(std::string_view lumo_json, std::string_view shell_json);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config; none when neither is set.
std::optional<std::filesystem::path> user_config_dir();

// <user configuration directory>/<product name>, created (that one directory
// only) when nothing exists there yet. Ends the process on failure.
std::filesystem::path get_data_dir(ShellSettings settings);

// The first free path among `path`, then the same name with a counter before
// its extension (report.pdf, report-1.pdf, ...). Creates nothing.
std::string check_file_or_append(const std::string& path);

enum class NoticeKind { Started, Saved, Failed };

// The notice text in the user's language, chosen by LANG at every call.
std::string get_download_message(NoticeKind kind);

// Shows `message` as a toast in the window's page. Any thread; does not wait.
void show_toast(shell::Window& window, const std::string& message);

}  // namespace hv
