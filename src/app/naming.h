#pragma once

// The names downloads are saved under.

#include <string>
#include <string_view>
#include <utility>

namespace hv {

// The first free path among `path`, then the same name with a counter before
// its extension (report.pdf, report-1.pdf, ...), shortened where the counter
// would make the name too long. Creates nothing. A burst of calls for one
// name costs time in proportion to the burst, not its square.
std::string check_file_or_append(const std::string& path);

// A path a running download is to be saved under. While it is held,
// check_file_or_append counts it as taken, so that downloads running at once
// get names of their own, and are listed under the names they will have.
// Move-only; the path is free again once the hold goes.
class NameHold {
 public:
  NameHold() = default;
  ~NameHold();
  NameHold(NameHold&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  NameHold& operator=(NameHold&& other) noexcept;
  NameHold(const NameHold&) = delete;
  NameHold& operator=(const NameHold&) = delete;

  const std::string& path() const { return path_; }

 private:
  friend NameHold hold_free_path(const std::string& path);
  explicit NameHold(std::string path) : path_(std::move(path)) {}
  void release();

  std::string path_;  // empty when nothing is held
};

// check_file_or_append's choice for `path`, held; the choice and the hold
// are one step, so two downloads never hold one path.
NameHold hold_free_path(const std::string& path);

// The name a file from a page is saved under: only its final component, so
// that it lands directly in the Downloads directory; without leading dots;
// control characters and marks that reorder text replaced by "_"; shortened
// to 255 bytes keeping its extension. A name with nothing left is "download".
std::string safe_file_name(std::string_view name);

}  // namespace hv
