#include "app/download_target.h"

#include <utility>

namespace hv {

std::string safe_file_name(std::string_view name) {
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
    return "download";
  }
  return std::string(name);
}

Result<DownloadTarget> choose_download_target(shell::App& app, std::string_view filename) {
  auto dir = app.download_dir();
  if (!dir) return Error{"Cannot find the Downloads directory: " + dir.error().message};
  std::string path = check_file_or_append((dir.value() / safe_file_name(filename)).string());
  return DownloadTarget{std::move(dir.value()), std::move(path)};
}

void notify_download(const std::shared_ptr<shell::Window>& window, NoticeKind kind) {
  if (window) show_toast(*window, get_download_message(kind));
}

}  // namespace hv
