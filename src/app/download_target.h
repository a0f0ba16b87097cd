#pragma once

// Where a download from a page is saved. Shared by the download commands and
// by the web view's own downloads, so that both save alike.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/naming.h"
#include "app/notice.h"
#include "base/result.h"
#include "services/pending_file.h"
#include "shell/app.h"

namespace hv {

struct DownloadTarget {
  std::filesystem::path dir;  // the Downloads directory
  std::string path;           // the first free path there for the file's name
  NameHold hold;              // keeps `path` from other downloads while this one runs
};

Result<DownloadTarget> choose_download_target(shell::App& app, NameMemo& names, std::string_view filename);

// Names the complete `file` `path`, or the next free name should that be
// taken by now. Returns the path used.
Result<std::string> commit_download(PendingFile& file, NameMemo& names, std::string path);

// The notice for a download that ended with `error`: the user cancelled it,
// the disk is full, or else the failure notice.
NoticeKind failure_notice(const Error& error, bool cancelled);

// The name a running download is listed under: the file name of `path`.
std::string transfer_name(const std::string& path);

}  // namespace hv
