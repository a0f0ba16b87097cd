#pragma once

// Where a download from a page is saved, and the notices that tell the user
// about it. Shared by the download commands and by the web view's own
// downloads, so that both save alike.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "result.h"
#include "shell/app.h"
#include "util.h"

namespace hv {

// The name a file from a page is saved under: only its final component, so
// that it lands directly in the Downloads directory. A name that has none, or
// one that the file system cannot hold, is replaced by a plain default.
std::string safe_file_name(std::string_view name);

struct DownloadTarget {
  std::filesystem::path dir;  // the Downloads directory
  std::string path;           // the first free path there for the file's name
};

Result<DownloadTarget> choose_download_target(shell::App& app, std::string_view filename);

// Shows the notice as a toast in `window`; nothing when the window is gone.
void notify_download(const std::shared_ptr<shell::Window>& window, NoticeKind kind);

}  // namespace hv
