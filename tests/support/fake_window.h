#pragma once

// A window without a toolkit for unit tests: it keeps its state in plain
// fields, records every request, can sit on several monitors and can be told
// to fail a given request or query.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/window.h"

namespace hv::test {

// A transfer listed in a FakeWindow, with the latest figures it was given.
struct FakeTransfer {
  std::string name;
  shell::CancelTransfer cancel;
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};  // 0 while unknown
  std::atomic<bool> ended{false};
};

class FakeWindow : public shell::Window {
 public:
  // Each fake window has an identity of its own, whatever its label.
  explicit FakeWindow(std::string label = "lumo") : label_(std::move(label)), id_(next_id()) {}

  // State, read by queries and changed by requests.
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  shell::PhysicalSize size{1200, 780};
  shell::PhysicalPosition position{100, 100};
  std::vector<shell::Monitor> monitors{{"primary", {0, 0}, {1920, 1080}, 1.0}};
  shell::Placement placement_state;

  // The page throws every script handed to evaluate_script_or.
  std::atomic<bool> page_fails_scripts{false};

  // What site_session hands over, unless "site_session" is failing.
  shell::SiteSession session;

  // Names of requests and queries ("show", "inner_size", ...) that fail.
  std::set<std::string> failing;

  // The questions handed to prompt_permission, and their answer callbacks.
  std::vector<std::string> questions;
  std::vector<std::function<void(shell::PromptAnswer)>> prompt_answers;

  // Every request in order, e.g. "set_inner_size 800x600", "show".
  std::vector<std::string> calls() const;
  // Scripts handed to evaluate_script, in order; safe to read from any thread.
  std::vector<std::string> scripts() const;
  // Transfers handed to show_transfer, in order; any thread.
  std::vector<std::shared_ptr<FakeTransfer>> transfers() const;

  const std::string& label() const override { return label_; }
  shell::WindowId id() const override { return id_; }
  Result<void> evaluate_script(std::string script) override;
  // Records the script like evaluate_script; runs `failed` at once while
  // page_fails_scripts is set.
  Result<void> evaluate_script_or(std::string script, std::function<void()> failed) override;
  Result<void> show() override;
  Result<void> focus() override;
  Result<void> minimize() override;
  Result<void> maximize() override;
  Result<void> set_fullscreen(bool fullscreen) override;
  Result<void> set_decorations(bool decorated) override;
  Result<void> set_inner_size(double logical_width, double logical_height) override;
  Result<void> set_outer_position(shell::PhysicalPosition position) override;
  Result<bool> is_maximized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_decorated() override;
  Result<bool> is_visible() override;
  Result<shell::PhysicalSize> inner_size() override;
  Result<shell::PhysicalPosition> outer_position() override;
  Result<std::optional<shell::Monitor>> current_monitor() override;
  Result<std::vector<shell::Monitor>> available_monitors() override;
  Result<shell::Placement> placement() override;
  // Hands over `session` at once, on the calling thread.
  void site_session(std::function<void(Result<shell::SiteSession>)> done) override;
  std::unique_ptr<shell::TransferIndicator> show_transfer(std::string name,
                                                          shell::CancelTransfer cancel) override;

  Result<void> reload() override;
  // Recorded as "load_url <url>".
  Result<void> load_url(std::string url) override;
  Result<void> show_notice(std::string message) override;
  Result<void> show_error_view(std::string message) override;
  // Recorded as "show_unreachable_view <message> in <milliseconds>ms".
  Result<void> show_unreachable_view(std::string message, std::chrono::milliseconds retry_in) override;
  Result<void> show_unresponsive_bar(std::string message) override;
  Result<void> hide_unresponsive_bar() override;

  void prompt_permission(std::string question, std::function<void(shell::PromptAnswer)> answer) override;

 private:
  Result<void> request(const std::string& name, const std::string& detail = {});
  bool fails(const std::string& name) const { return failing.count(name) != 0; }

  static shell::WindowId next_id() {
    static std::atomic<std::uint64_t> last{0};
    return shell::WindowId{++last};
  }

  std::string label_;
  shell::WindowId id_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::string> scripts_;
  std::vector<std::shared_ptr<FakeTransfer>> transfers_;
};

}  // namespace hv::test
