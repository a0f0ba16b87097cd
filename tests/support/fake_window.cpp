/*
 * Plays a window from plain fields, so that tests can steer it and read back what was asked of it.
 * A request goes through request(), which refuses it if its name is in `failing` and records it
 * otherwise; state setters change their field only after that succeeded. Queries look in `failing`
 * too, then answer from the fields and leave no record. Scripts, transfers and permission prompts
 * are kept in lists of their own, outside calls(). The mutex covers the recorded calls, scripts
 * and transfers, not the state fields.
 */
#include "support/fake_window.h"

#include <cmath>

namespace hv::test {

std::vector<std::string> FakeWindow::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> FakeWindow::scripts() const {
  std::lock_guard lock(mutex_);
  return scripts_;
}

// The list is a snapshot, but its entries are shared with the indicators, so later progress shows
// through a copy taken earlier.
std::vector<std::shared_ptr<FakeTransfer>> FakeWindow::transfers() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

// `done` runs once, before this returns, with either the error or the session.
void FakeWindow::site_session(std::function<void(Result<shell::SiteSession>)> done) {
  if (fails("site_session")) return done(Error{"site_session refused"});
  done(session);
}

namespace {

// Writes into the FakeTransfer that the window's list also holds, so a test can still read the
// figures after the indicator is destroyed.
class FakeIndicator final : public shell::TransferIndicator {
 public:
  explicit FakeIndicator(std::shared_ptr<FakeTransfer> transfer) : transfer_(std::move(transfer)) {}
  // Destruction is what marks the end. A copy would mark it too early, when the first of the two
  // died, hence no copying.
  ~FakeIndicator() override { transfer_->ended = true; }
  FakeIndicator(const FakeIndicator&) = delete;
  FakeIndicator& operator=(const FakeIndicator&) = delete;
  void progress(std::uint64_t received, std::optional<std::uint64_t> total) override {
    transfer_->received = received;
    transfer_->total = total.value_or(0);
  }

 private:
  std::shared_ptr<FakeTransfer> transfer_;
};

}  // namespace

std::unique_ptr<shell::TransferIndicator> FakeWindow::show_transfer(std::string name,
                                                                    shell::CancelTransfer cancel) {
  // Name and cancel callback are not atomic, so they are filled in before the transfer is listed,
  // where other threads can find it.
  auto transfer = std::make_shared<FakeTransfer>();
  transfer->name = std::move(name);
  transfer->cancel = std::move(cancel);
  std::lock_guard lock(mutex_);
  transfers_.push_back(transfer);
  return std::make_unique<FakeIndicator>(transfer);
}

// The check comes first, so a refused request leaves nothing in calls(). `failing` is matched
// against the name alone: "set_fullscreen" refuses both values, while the record reads
// "set_fullscreen true".
Result<void> FakeWindow::request(const std::string& name, const std::string& detail) {
  if (fails(name)) return Error{name + " refused"};
  std::lock_guard lock(mutex_);
  calls_.push_back(detail.empty() ? name : name + " " + detail);
  return {};
}

Result<void> FakeWindow::evaluate_script(std::string script) {
  if (fails("evaluate_script")) return Error{"evaluate_script refused"};
  std::lock_guard lock(mutex_);
  scripts_.push_back(std::move(script));
  return {};
}

// A refused script returns the error and never runs `failed`. A script the page throws on counts
// as handed over: it is recorded, `failed` runs and the result is still success. The lock is
// released by then, so `failed` may call this window again.
Result<void> FakeWindow::evaluate_script_or(std::string script, std::function<void()> failed) {
  if (auto handed = evaluate_script(std::move(script)); !handed) return handed;
  if (page_fails_scripts) failed();
  return {};
}

Result<void> FakeWindow::show() {
  auto result = request("show");
  if (result) visible = true, minimized = false;
  return result;
}

Result<void> FakeWindow::focus() {
  auto result = request("focus");
  if (result) focused = true;
  return result;
}

Result<void> FakeWindow::minimize() {
  auto result = request("minimize");
  if (result) minimized = true;
  return result;
}

Result<void> FakeWindow::maximize() {
  auto result = request("maximize");
  if (result) maximized = true;
  return result;
}

Result<void> FakeWindow::set_fullscreen(bool value) {
  auto result = request("set_fullscreen", value ? "true" : "false");
  if (result) fullscreen = value;
  return result;
}

Result<void> FakeWindow::set_decorations(bool value) {
  auto result = request("set_decorations", value ? "true" : "false");
  if (result) decorated = value;
  return result;
}

// Recorded in logical units with the six decimals of std::to_string, as "set_inner_size
// 800.000000x600.000000", but stored in physical pixels.
Result<void> FakeWindow::set_inner_size(double logical_width, double logical_height) {
  auto result =
      request("set_inner_size", std::to_string(logical_width) + "x" + std::to_string(logical_height));
  if (!result) return result;
  double scale = 1.0;
  // The scale stays 1.0 without monitors or while "current_monitor" fails. At 1.5, 801x600 becomes
  // 1202x900, since 1201.5 rounds away from zero.
  if (auto monitor = current_monitor(); monitor && monitor.value()) scale = monitor.value()->scale_factor;
  size = {static_cast<std::uint32_t>(std::lround(logical_width * scale)),
          static_cast<std::uint32_t>(std::lround(logical_height * scale))};
  return result;
}

// Moving the window can change its current monitor and so the scale a later set_inner_size uses;
// `size` itself is not rescaled.
Result<void> FakeWindow::set_outer_position(shell::PhysicalPosition value) {
  auto result = request("set_outer_position", std::to_string(value.x) + "," + std::to_string(value.y));
  if (result) position = value;
  return result;
}

Result<bool> FakeWindow::is_maximized() {
  if (fails("is_maximized")) return Error{"is_maximized refused"};
  return maximized;
}

Result<bool> FakeWindow::is_fullscreen() {
  if (fails("is_fullscreen")) return Error{"is_fullscreen refused"};
  return fullscreen;
}

Result<bool> FakeWindow::is_decorated() {
  if (fails("is_decorated")) return Error{"is_decorated refused"};
  return decorated;
}

Result<bool> FakeWindow::is_visible() {
  if (fails("is_visible")) return Error{"is_visible refused"};
  return visible;
}

Result<shell::PhysicalSize> FakeWindow::inner_size() {
  if (fails("inner_size")) return Error{"inner_size refused"};
  return size;
}

Result<shell::PhysicalPosition> FakeWindow::outer_position() {
  if (fails("outer_position")) return Error{"outer_position refused"};
  return position;
}

// The monitor holding the window's top-left corner (edges included), else the
// first monitor, as a window manager would place it; none without monitors.
Result<std::optional<shell::Monitor>> FakeWindow::current_monitor() {
  if (fails("current_monitor")) return Error{"current_monitor refused"};
  for (const auto& monitor : monitors) {
    // Right and bottom are exclusive: a monitor at 0 that is 1920 wide holds x from 0 to 1919, and
    // 1920 belongs to its neighbour. Where monitors overlap, the first listed wins.
    auto right = monitor.position.x + static_cast<std::int32_t>(monitor.size.width);
    auto bottom = monitor.position.y + static_cast<std::int32_t>(monitor.size.height);
    if (position.x >= monitor.position.x && position.x < right && position.y >= monitor.position.y &&
        position.y < bottom) {
      return std::optional<shell::Monitor>(monitor);
    }
  }
  // Having no monitor is a success with an empty optional, not an error; front() needs at least
  // one.
  if (monitors.empty()) return std::optional<shell::Monitor>();
  return std::optional<shell::Monitor>(monitors.front());
}

Result<std::vector<shell::Monitor>> FakeWindow::available_monitors() {
  if (fails("available_monitors")) return Error{"available_monitors refused"};
  return monitors;
}

// Hands over what the test put in `placement_state`; it is not worked out from size, position or
// the maximized flag.
Result<shell::Placement> FakeWindow::placement() {
  if (fails("placement")) return Error{"placement refused"};
  return placement_state;
}

// From here on the requests change no state field, so their entry in calls() is all they leave.
Result<void> FakeWindow::reload() { return request("reload"); }
Result<void> FakeWindow::load_url(std::string url) { return request("load_url", url); }

Result<void> FakeWindow::show_notice(std::string message) { return request("show_notice", message); }

Result<void> FakeWindow::show_error_view(std::string message) { return request("show_error_view", message); }

Result<void> FakeWindow::show_unreachable_view(std::string message, std::chrono::milliseconds retry_in) {
  return request("show_unreachable_view", message + " in " + std::to_string(retry_in.count()) + "ms");
}

Result<void> FakeWindow::show_unresponsive_bar(std::string message) {
  return request("show_unresponsive_bar", message);
}

Result<void> FakeWindow::hide_unresponsive_bar() { return request("hide_unresponsive_bar"); }

// Does not consult `failing`. The answer waits until the test calls it; question and callback
// share the same index in their two lists.
void FakeWindow::prompt_permission(std::string question, std::function<void(shell::PromptAnswer)> answer) {
  questions.push_back(std::move(question));
  prompt_answers.push_back(std::move(answer));
}

}  // namespace hv::test
