#pragma once

// The compiled-in configuration: what the application shows (LumoConfig) and
// how the shell is set up (ShellSettings, declared by the shell). Read once at
// start-up, then immutable.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/settings.h"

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

// Decode the two documents strictly: unknown keys are skipped, a missing,
// repeated or mistyped key is an error that names it with its line and column.
Result<LumoConfig> parse_lumo_config(std::string_view json);
Result<ShellSettings> parse_shell_settings(std::string_view json);

}  // namespace hv
