#pragma once

// An application without a toolkit for unit and integration tests: windows
// are FakeWindows, the directories point wherever the test says.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/app.h"
#include "support/fake_window.h"

namespace hv::test {

class FakeApp : public shell::App {
 public:
  // Adds (or replaces) the live window with this label and returns it.
  std::shared_ptr<FakeWindow> add_window(const std::string& label = "lumo");
  void remove_window(const std::string& label);

  std::optional<std::filesystem::path> app_config;
  std::optional<std::filesystem::path> downloads;
  bool exit_requested = false;

  std::shared_ptr<shell::Window> find_window(std::string_view label) override;
  std::optional<std::filesystem::path> app_config_dir() override { return app_config; }
  Result<std::filesystem::path> download_dir() override;
  Result<std::shared_ptr<shell::Window>> create_window(shell::WindowSettings settings) override;
  void exit() override { exit_requested = true; }

  // The settings of the windows built through create_window, in order.
  std::vector<shell::WindowSettings> built;

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
};

}  // namespace hv::test
