#pragma once

// A download's file while it is being written: unnamed in the target directory
// (a hidden temporary name where the file system cannot make unnamed files)
// until it is complete, then linked under its final name. A file that is never
// committed leaves nothing behind, and a commit never replaces anything.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/fd.h"
#include "base/result.h"
#include "services/disk_reserve.h"

namespace hv {

class PendingFile {
 public:
  // A new empty file in `dir`, with permission bits 0666 less the umask.
  static Result<PendingFile> create(const std::filesystem::path& dir);
  // A complete file that another writer made at `temp_path`, a name from
  // temp_path_in(dir): committing names it, discarding removes it.
  static Result<PendingFile> adopt(const std::filesystem::path& dir, std::string temp_path);
  // A fresh hidden name in `dir` for a file that another writer creates.
  static std::string temp_path_in(const std::filesystem::path& dir);
  // Removes the hidden files in `dir` of processes that have ended, such as
  // a killed instance of the program left behind.
  static void remove_abandoned(const std::filesystem::path& dir);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) = delete;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Discards the file unless it was committed.
  ~PendingFile();

  // Appends all of `bytes`; fails, saying that the disk is full, rather than
  // leave the file system below its reserve.
  Result<void> write(std::string_view bytes);

  // Names the complete file `path` (inside the directory given to create), or,
  // when that name has been taken meanwhile, the one `next_free_path` gives
  // then. Returns the path used. The file is closed afterwards, whatever the
  // outcome.
  using NextFreePath = std::function<std::string(const std::string& taken)>;
  Result<std::string> commit(std::string path, const NextFreePath& next_free_path);

  // Removes the file now, rather than when the object goes.
  void discard() noexcept;

 private:
  PendingFile(int fd, std::filesystem::path dir, std::optional<std::string> temp_path)
      : fd_(fd), dir_(dir), temp_path_(std::move(temp_path)), reserve_(std::move(dir)) {}
  // 0, or the errno of the failed link.
  int link_to(const std::string& path);

  UniqueFd fd_;
  std::filesystem::path dir_;
  std::optional<std::string> temp_path_;  // set when the file has a hidden name
  DiskReserve reserve_;
};

}  // namespace hv
