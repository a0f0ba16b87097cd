#include "app/web_download.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/download_target.h"
#include "app/notice.h"
#include "base/warn.h"
#include "services/disk_reserve.h"
#include "services/pending_file.h"

namespace hv {
namespace {

// The web view writes the body under a hidden name; only a complete file is
// given its real name, so a failed download leaves nothing and no file is
// ever replaced. Every step runs on the main thread.
class SavedWebDownload : public shell::WebDownload {
 public:
  SavedWebDownload(shell::App& app, NameMemo& names, std::shared_ptr<shell::Window> window)
      : app_(app), names_(names), window_(std::move(window)) {}

  void started(std::function<void()> cancel) override {
    control_->cancel = std::move(cancel);
    notify_download(window_, NoticeKind::Started);
  }

  Result<std::string> destination(std::string_view suggested_name) override {
    auto target = choose_download_target(app_, names_, suggested_name);
    if (!target) return target.error();
    temp_path_ = PendingFile::temp_path_in(target->dir);
    reserve_.emplace(target->dir);
    if (window_) {
      // The button may outlive this download; the control says whether it is still running.
      indicator_ = window_->show_transfer(transfer_name(target->path), [weak = std::weak_ptr(control_)] {
        auto control = weak.lock();
        if (!control || control->cancelled) return;
        control->cancelled = true;
        control->cancel();
      });
    }
    target_ = std::move(target.value());
    return temp_path_;
  }

  Result<void> received(std::uint64_t received, std::optional<std::uint64_t> total) override {
    if (indicator_) indicator_->progress(received, total);
    // The web view has written these bytes already; the reserve still holds
    // them, as its room is kept well ahead of any one piece.
    if (!reserve_ || received <= claimed_) return {};
    auto room = reserve_->claim(received - claimed_);
    claimed_ = received;
    return room;
  }

  void finished() override {
    indicator_.reset();
    auto file = PendingFile::adopt(target_->dir, std::exchange(temp_path_, {}));
    auto saved = file ? commit_download(*file, names_, target_->path) : Result<std::string>(file.error());
    if (!saved) return failed(saved.error().message);
    target_->hold = NameHold();
    notify_download(window_, NoticeKind::Saved);
  }

  void failed(const std::string& why) override {
    indicator_.reset();
    if (target_) target_->hold = NameHold();
    // A write that failed for want of space shows up here only as WebKit's
    // own error, which names the system's reason in its words; or else the
    // file system tells, unless WebKit freed what it wrote before saying so.
    Error error{why};
    if (why.find(std::strerror(ENOSPC)) != std::string::npos) {
      error = Error{std::string(kDiskFullMessage) + ": " + why};
    } else if (reserve_ && !is_disk_full(error)) {
      if (auto room = reserve_->check(); !room) error = room.error();
    }
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    warn("download failed: " + error.message);
    notify_download(window_, failure_notice(error, control_->cancelled));
  }

 private:
  struct Control {
    std::function<void()> cancel;
    bool cancelled = false;
  };

  shell::App& app_;
  NameMemo& names_;
  std::shared_ptr<shell::Window> window_;
  std::shared_ptr<Control> control_ = std::make_shared<Control>();
  std::optional<DownloadTarget> target_;
  std::string temp_path_;
  std::optional<DiskReserve> reserve_;
  std::uint64_t claimed_ = 0;
  std::unique_ptr<shell::TransferIndicator> indicator_;
};

}  // namespace

std::unique_ptr<shell::WebDownload> save_web_download(shell::App& app, NameMemo& names,
                                                      std::shared_ptr<shell::Window> window) {
  return std::make_unique<SavedWebDownload>(app, names, std::move(window));
}

}  // namespace hv
