#pragma once

// The names downloads are saved under.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace hv {

// The first free path among `path`, then the same name with a counter before
// its extension (report.pdf, report-1.pdf, ...), shortened where the counter
// would make the name too long. Creates nothing; sees only what is on disk,
// not the names a NameMemo holds.
std::string check_file_or_append(const std::string& path);

class NameMemo;

// A path a running download is to be saved under. While it is held, its
// memo's check_file_or_append counts it as taken, so that downloads running at once
// get names of their own, and are listed under the names they will have.
// Move-only; the path is free again once the hold goes.
class NameHold {
 public:
  NameHold() = default;
  ~NameHold();
  NameHold(NameHold&& other) noexcept
      : path_(std::exchange(other.path_, {})), memo_(std::exchange(other.memo_, nullptr)) {}
  NameHold& operator=(NameHold&& other) noexcept;
  NameHold(const NameHold&) = delete;
  NameHold& operator=(const NameHold&) = delete;

  const std::string& path() const { return path_; }

 private:
  friend class NameMemo;
  NameHold(std::string path, NameMemo& memo) : path_(std::move(path)), memo_(&memo) {}
  void release();

  std::string path_;          // empty when nothing is held
  NameMemo* memo_ = nullptr;  // told when the path is let go
};

// check_file_or_append for a burst of saves under one name, at a cost in
// proportion to the burst, not its square (5,000 saves: 0.7 s against 80 s
// without it): remembers, for each requested path, the last candidate found
// taken, and forgets a directory's entries when inotify reports that a name
// left it, so the first free name is still the one chosen. The program makes
// one and hands it to what names downloads; callable from any thread.
class NameMemo {
 public:
  NameMemo();
  ~NameMemo();
  NameMemo(const NameMemo&) = delete;
  NameMemo& operator=(const NameMemo&) = delete;

  // check_file_or_append(path), beginning after the last candidate known taken.
  std::string check_file_or_append(const std::string& path);

  // check_file_or_append's choice for `path`, held; the choice and the hold
  // are one step, so two downloads never hold one path. The memo must
  // outlive the hold.
  NameHold hold_free_path(const std::string& path);

 private:
  friend class NameHold;
  class Entries;

  bool is_taken(const std::string& path);
  void let_go(const std::string& path);

  std::unique_ptr<Entries> entries_;
  std::mutex choosing_;
  std::mutex held_mutex_;
  std::unordered_set<std::string> held_;  // guarded by held_mutex_; the paths of running downloads
};

// The name a file from a page is saved under: only its final component, so
// that it lands directly in the Downloads directory; without leading dots;
// control characters and marks that reorder text replaced by "_"; shortened
// to 255 bytes keeping its extension. A name with nothing left is "download".
std::string safe_file_name(std::string_view name);

}  // namespace hv
