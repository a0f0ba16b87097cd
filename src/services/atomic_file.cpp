/*
 * Reads and replaces small state files so that a reader finds either the old content or the new,
 * not a half-written mix. Replacement goes through a temporary file beside the target, which is
 * renamed over it only once its bytes are written, flushed and closed. Reading is bounded in size,
 * and failures come back as results; the state-file helpers turn them into warnings so that the
 * caller can carry on without the file.
 */
#include "services/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/fd.h"

namespace hv {
namespace {

constexpr off_t kMaxFileBytes = kMaxStateFileBytes;

// The default argument takes errno at the call, before the body builds strings that could change
// it.
Error os_error(const std::string& what, const std::filesystem::path& path, int error_number = errno) {
  return Error{what + " " + path.string() + ": " + error_text(error_number)};
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  // Only a small regular file is read: a FIFO, a device or a huge file in its
  // place must neither block nor slow down the start.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return os_error("cannot open", path);
  struct stat status;
  if (::fstat(fd.get(), &status) != 0) return os_error("cannot examine", path);
  if (!S_ISREG(status.st_mode)) return Error{path.string() + " is not a regular file"};
  if (status.st_size > kMaxFileBytes) return Error{path.string() + " is too large"};
  std::string bytes;
  char buffer[4096];
  for (;;) {
    // The file may grow after fstat, so the limit is checked again before each read, including the
    // one that finds the end.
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

Result<void> replace_file(const std::filesystem::path& dir, std::string_view name, std::string_view bytes,
                          FileAccess access) {
  std::error_code created;
  std::filesystem::create_directories(dir, created);
  if (created) return Error{"cannot create " + dir.string() + ": " + created.message()};
  const auto target = dir / name;
  auto temporary = target;
  // Staying in the target's directory keeps the rename within one file system. For process 42,
  // "state" is written as "state.42.tmp".
  temporary += "." + std::to_string(::getpid()) + ".tmp";
  // Made afresh: a temporary file left by an earlier run would keep its mode.
  ::unlink(temporary.c_str());
  // The umask still narrows 0666.
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd) return os_error("cannot create", temporary);

  Result<void> written;
  if (int error = write_all(fd.get(), bytes); error != 0)
    written = os_error("cannot write", temporary, error);
  // Flushed before the rename, so that a crash cannot leave the target's name on incomplete data.
  if (written && ::fsync(fd.get()) != 0) written = os_error("cannot flush", temporary);
  // Closed explicitly only after success, to catch a late write error before the rename; otherwise
  // the destructor closes it.
  if (int error = written ? fd.close() : 0; error != 0) written = os_error("cannot close", temporary, error);
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0)
    written = os_error("cannot rename onto", target);
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  UniqueFd directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename is recorded in the directory, which needs its own flush. The new file is already in
  // place, so the outcome is not reported.
  if (directory) ::fsync(directory.get());
  return {};
}

std::optional<std::string> read_state_text(const std::filesystem::path& path, const StateFileWords& words,
                                           const Warn& warn) {
  auto text = read_whole_file(path);
  if (text) return std::move(*text);
  std::error_code error;
  // A file that does not exist yields none without a warning.
  if (std::filesystem::exists(path, error))
    warn(std::string(words.unreadable) + " could not be read: " + text.error().message);
  return std::nullopt;
}

void set_aside_damaged(const std::filesystem::path& path, const StateFileWords& words, std::string_view why,
                       const Warn& warn) {
  auto aside = path;
  aside += ".damaged";
  std::string what = std::string(words.file) + " " + path.string() + " is damaged (" + std::string(why) + ")";
  // The rename replaces an earlier ".damaged" file, so only the latest is kept.
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    warn(what + "; it was moved to " + aside.string() + " and " + std::string(words.consequence));
  } else {
    warn(what + " and could not be moved aside (" + error_text(errno) + "); " +
         std::string(words.consequence));
  }
}

}  // namespace hv
