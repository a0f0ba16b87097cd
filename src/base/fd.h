#pragma once

// File descriptors at the system-call boundary: one owner, one write loop and
// one error text for the whole program.

#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace hv {

// Owns one file descriptor and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Gives up ownership without closing.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor held (if any) and takes `fd`.
  void reset(int fd = -1) noexcept;
  // Closes now and returns what close() said (0 or an errno value): a late
  // write error of some file systems shows only there.
  int close() noexcept;

 private:
  int fd_ = -1;
};

// The system's text for an errno value. Unlike strerror, safe on any thread.
std::string error_text(int error_number);

// Writes all of `bytes`, retrying short and interrupted writes. Returns 0, or
// the errno value of the write that failed.
int write_all(int fd, std::string_view bytes) noexcept;

}  // namespace hv
