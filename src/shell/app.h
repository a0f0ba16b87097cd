#pragma once

// The running application as the rest of the program sees it. Every member is
// safe to call from any thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "shell/window.h"

namespace hv::shell {

class App {
 public:
  virtual ~App() = default;

  // The live window with this label, or null.
  virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;

  // <user configuration directory>/<bundle identifier>: where the window
  // state lives; none when the user's directories are unknown.
  virtual std::optional<std::filesystem::path> app_config_dir() = 0;
  // The user's Downloads directory, created when missing.
  virtual Result<std::filesystem::path> download_dir() = 0;

  // Creates the native window and its web view. Main thread only.
  virtual Result<std::shared_ptr<Window>> create_window(WindowSettings settings) = 0;

  // Ends the event loop in order: the exit hooks run, then run() returns.
  virtual void exit() = 0;
};

}  // namespace hv::shell
