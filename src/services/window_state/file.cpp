#include "services/window_state/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/fd.h"
#include "services/window_state/codec.h"

namespace hv::window_state {
namespace {

// Far above any real file: a few dozen bytes per window.
constexpr off_t kMaxFileBytes = 1 << 20;

Error os_error(const std::string& what, const std::filesystem::path& path, int error_number = errno) {
  return Error{what + " " + path.string() + ": " + error_text(error_number)};
}

// Only a small regular file is read: a FIFO, a device or a huge file in its
// place must neither block nor slow down the start.
Result<std::string> read_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return os_error("cannot open", path);
  struct stat status;
  if (::fstat(fd.get(), &status) != 0) return os_error("cannot examine", path);
  if (!S_ISREG(status.st_mode)) return Error{path.string() + " is not a regular file"};
  if (status.st_size > kMaxFileBytes) return Error{path.string() + " is too large"};
  std::string bytes;
  char buffer[4096];
  for (;;) {
    if (bytes.size() > static_cast<std::size_t>(kMaxFileBytes)) return Error{path.string() + " is too large"};
    auto count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot read", path);
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// Writes a temporary file beside the target, flushes it to disk and renames
// it over the target.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
  auto temporary = target;
  temporary += "." + std::to_string(::getpid()) + ".tmp";
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) return os_error("cannot create", temporary);

  Result<void> written;
  if (int error = write_all(fd.get(), bytes); error != 0)
    written = os_error("cannot write", temporary, error);
  if (written && ::fsync(fd.get()) != 0) written = os_error("cannot flush", temporary);
  if (int error = written ? fd.close() : 0; error != 0) written = os_error("cannot close", temporary, error);
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0)
    written = os_error("cannot rename onto", target);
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
  std::filesystem::create_directories(dir, error);
  if (error) return Error{"cannot create " + dir.string() + ": " + error.message()};
  auto target = dir / kFileName;
  if (auto replaced = replace_file(target, encode(table)); !replaced) return replaced;
  // The rename is durable only once the directory itself is on disk.
  UniqueFd directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) ::fsync(directory.get());
  return {};
}

}  // namespace hv::window_state
