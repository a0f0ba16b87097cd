#include "app/web_download.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/download_target.h"
#include "app/notice.h"
#include "app/window.h"
#include "services/pending_file.h"

namespace hv {
namespace {

// The web view writes the body under a hidden name; only a complete file is
// given its real name, so a failed download leaves nothing and no file is
// ever replaced.
class SavedWebDownload : public shell::WebDownload {
 public:
  explicit SavedWebDownload(shell::App& app) : app_(app), window_(app.find_window(kMainWindowLabel)) {}

  Result<std::string> destination(std::string_view suggested_name) override {
    notify_download(window_, NoticeKind::Started);
    auto target = choose_download_target(app_, suggested_name);
    if (!target) return target.error();
    temp_path_ = PendingFile::temp_path_in(target->dir);
    target_ = std::move(target.value());
    return temp_path_;
  }

  void finished() override {
    auto file = PendingFile::adopt(target_->dir, std::exchange(temp_path_, {}));
    auto saved = file ? commit_download(*file, target_->path) : Result<std::string>(file.error());
    if (!saved) return failed(saved.error().message);
    notify_download(window_, NoticeKind::Saved);
  }

  void failed(const std::string& why) override {
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    std::fprintf(stderr, "harbovane: download failed: %s\n", why.c_str());
    notify_download(window_, NoticeKind::Failed);
  }

 private:
  shell::App& app_;
  std::shared_ptr<shell::Window> window_;
  std::optional<DownloadTarget> target_;
  std::string temp_path_;
};

}  // namespace

std::unique_ptr<shell::WebDownload> save_web_download(shell::App& app) {
  return std::make_unique<SavedWebDownload>(app);
}

}  // namespace hv
