#pragma once

// The compiled-in configuration: what the application shows (LumoConfig) and
// how the shell is set up (ShellSettings). Read once at start-up, then immutable.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace hv {

// A value given once per desktop platform; the program reads the member of the
// platform it was built for.
template <class T>
struct PlatformSpecific {
  T macos{};
  T linux{};
  T windows{};

  const T& current() const { return linux; }
};

struct WindowConfig {
  std::string url;
  bool transparent = false;
  bool fullscreen = false;
  double width = 0;
  double height = 0;
  bool resizable = false;
  std::string url_type;
};

struct LumoConfig {
  std::vector<WindowConfig> windows;
  PlatformSpecific<std::string> user_agent;
  PlatformSpecific<bool> menu;
  PlatformSpecific<bool> system_tray;
};

// One rule of the command-bridge access: pages of `domain` shown in one of
// `windows` may use the command bridge (and the page bridge when enabled).
struct RemoteAccessRule {
  std::string scheme;
  std::string domain;
  std::vector<std::string> windows;
  bool enable_page_bridge = false;
};

struct ShellSettings {
  std::optional<std::string> product_name;
  std::string version;
  std::string identifier;  // bundle identifier
  std::vector<RemoteAccessRule> remote_access;
  std::vector<std::string> file_scope;  // "$DOWNLOAD/*"
  std::string tray_icon;
  std::string frontend_dist;
  bool global_page_bridge = false;
};

// Decode the two documents strictly: unknown keys are skipped, a missing,
// repeated or mistyped key is an error that names it with its line and column.
Result<LumoConfig> parse_lumo_config(std::string_view json);
Result<ShellSettings> parse_shell_settings(std::string_view json);

}  // namespace hv
