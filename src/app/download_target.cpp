/*
 * Covers the start and the end of saving a download: a free path is chosen and held, and the
 * finished file is later committed to it or to the next free name.
 */
#include "app/download_target.h"

#include <utility>

#include "services/disk_reserve.h"

namespace hv {

Result<DownloadTarget> choose_download_target(shell::App& app, NameMemo& names, std::string_view filename) {
  auto dir = app.download_dir();
  if (!dir) return Error{"Cannot find the Downloads directory: " + dir.error().message};
  auto hold = names.hold_free_path((dir.value() / safe_file_name(filename)).string());
  // Taken before `hold` is moved into the result below.
  std::string path = hold.path();
  return DownloadTarget{std::move(dir.value()), std::move(path), std::move(hold)};
}

Result<std::string> commit_download(PendingFile& file, NameMemo& names, std::string path) {
  return file.commit(std::move(path),
                     [&names](const std::string& taken) { return names.check_file_or_append(taken); });
}

NoticeKind failure_notice(const Error& error, bool cancelled) {
  // Cancelling wins over the error itself, so a cancelled transfer is not reported as a failure or
  // a full disk.
  if (cancelled) return NoticeKind::Cancelled;
  return is_disk_full(error) ? NoticeKind::DiskFull : NoticeKind::Failed;
}

std::string transfer_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace hv
