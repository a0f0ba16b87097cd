/*
 * Keeps a map from label to window that add_window fills and find_window reads under one mutex.
 * create_window builds through add_window and also logs the settings it was given.
 */
#include "support/fake_app.h"

namespace hv::test {

std::shared_ptr<FakeWindow> FakeApp::add_window(const std::string& label) {
  auto window = std::make_shared<FakeWindow>(label);
  std::lock_guard lock(mutex_);
  windows_[label] = window;
  return window;
}

void FakeApp::remove_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
}

std::shared_ptr<shell::Window> FakeApp::find_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

Result<std::filesystem::path> FakeApp::download_dir() {
  if (!downloads) return Error{"no Downloads directory"};
  return *downloads;
}

Result<std::shared_ptr<shell::Window>> FakeApp::create_window(shell::WindowSettings settings) {
  // add_window takes the non-recursive mutex itself, so it must not be held here. The label is
  // read before settings is moved away.
  auto window = add_window(settings.label);
  built.push_back(std::move(settings));
  return std::shared_ptr<shell::Window>(window);
}

}  // namespace hv::test
