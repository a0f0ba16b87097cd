/*
 * Loads and saves a table of window states as one file in a directory. Loading reads the whole
 * file and decodes it; a missing, unreadable or undecodable file gives an empty table, so callers
 * cannot tell these cases apart. Saving encodes the table and replaces the file by a rename, so a
 * reader finds either the old content or the new, and failures up to the rename are returned.
 */
#include "shell/window_state/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "shell/window_state/codec.h"

namespace hv::shell::window_state {
namespace {

class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes now and reports what close says, as a late write error shows there.
  int close() {
    int result = ::close(fd_);
    // Forgotten even when close fails, so that the destructor does not close a number that may
    // already belong to another file.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Takes the reason from errno, so call it before anything else can overwrite that.
Error os_error(const std::string& what, const std::filesystem::path& path) {
  return Error{what + " " + path.string() + ": " + std::strerror(errno)};
}

Result<std::string> read_file(const std::filesystem::path& path) {
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return os_error("cannot open", path);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    auto count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot read", path);
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

Result<void> write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    auto count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot write", path);
    }
    // A write may accept fewer bytes than asked: if 4096 of 10000 go out, the next round sends the
    // remaining 5904.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

// Writes a temporary file beside the target, flushes it to disk and renames
// it over the target.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
  auto temporary = target;
  // Process 41 appends ".41.tmp", which keeps two running processes from writing into the same
  // temporary file.
  temporary += "." + std::to_string(::getpid()) + ".tmp";
  ScopedFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) return os_error("cannot create", temporary);

  auto written = write_all(fd.get(), bytes, temporary);
  // Each step runs only if those before it succeeded. The flush precedes the rename, or a crash
  // could leave the target's name on incomplete data.
  if (written && ::fsync(fd.get()) != 0) written = os_error("cannot flush", temporary);
  if (written && fd.close() != 0) written = os_error("cannot close", temporary);
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0)
    written = os_error("cannot rename onto", target);
  // The target still has its old content here.
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

Table load_table(const std::optional<std::filesystem::path>& dir) {
  if (!dir) return {};
  auto bytes = read_file(*dir / kFileName);
  if (!bytes) return {};
  auto table = decode(*bytes);
  if (!table) return {};
  return std::move(*table);
}

Result<void> save_table(const std::filesystem::path& dir, const Table& table) {
  std::error_code error;
  // A directory that exists already is no error.
  std::filesystem::create_directories(dir, error);
  if (error) return Error{"cannot create " + dir.string() + ": " + error.message()};
  auto target = dir / kFileName;
  if (auto replaced = replace_file(target, encode(table)); !replaced) return replaced;
  // The rename is durable only once the directory itself is on disk.
  ScopedFd directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) ::fsync(directory.get());
  return {};
}

}  // namespace hv::shell::window_state
