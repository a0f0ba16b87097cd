#include "services/pending_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <random>
#include <string_view>
#include <utility>

#include "base/fd.h"

namespace hv {
namespace {

constexpr mode_t kFileMode = 0666;
constexpr int kTempNameAttempts = 100;

constexpr std::string_view kTempPrefix = ".harbovane-";
constexpr std::string_view kTempSuffix = ".part";
// What the web view adds to the name of a file while it writes it.
constexpr std::string_view kWebViewSuffix = ".wkdownload";

// A hidden name for the file while it is written, in case the file system
// cannot keep unnamed files (and for the web view's downloads). It names the
// process, so that a later start can tell a file that no one writes any more.
std::string temp_name() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = std::string(kTempPrefix) + std::to_string(::getpid()) + "-";
  const auto random_start = name.size();
  for (auto bits = generator(); name.size() < random_start + 16; bits >>= 4) name += kDigits[bits & 0xF];
  return name.append(kTempSuffix);
}

// The process that wrote the hidden file `name`, when it is one of ours.
std::optional<pid_t> temp_name_owner(std::string_view name) {
  if (name.ends_with(kWebViewSuffix)) name.remove_suffix(kWebViewSuffix.size());
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return std::nullopt;
  name = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos || dash + 17 != name.size()) return std::nullopt;
  if (name.substr(dash + 1).find_first_not_of("0123456789abcdef") != std::string_view::npos)
    return std::nullopt;
  pid_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

Result<PendingFile> PendingFile::create(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
  if (fd >= 0) return PendingFile(fd, dir, std::nullopt);
  int error = errno;
  // Kernels and file systems without unnamed files answer with one of these.
  if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
    return Error{"Cannot create a file in " + dir.string() + ": " + error_text(error)};
  }
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    std::string path = (dir / temp_name()).string();
    fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kFileMode);
    if (fd >= 0) return PendingFile(fd, dir, std::move(path));
    if (errno != EEXIST) return Error{"Cannot create a file in " + dir.string() + ": " + error_text(errno)};
  }
  return Error{"Cannot create a file in " + dir.string() + ": no free temporary name"};
}

Result<PendingFile> PendingFile::adopt(const std::filesystem::path& dir, std::string temp_path) {
  int fd = ::open(temp_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    ::unlink(temp_path.c_str());
    return Error{"Cannot open the download " + temp_path + ": " + error_text(error)};
  }
  return PendingFile(fd, dir, std::move(temp_path));
}

std::string PendingFile::temp_path_in(const std::filesystem::path& dir) {
  return (dir / temp_name()).string();
}

void PendingFile::remove_abandoned(const std::filesystem::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return;
  DIR* listing = ::fdopendir(fd.get());
  if (!listing) return;
  // The listing owns the descriptor from here on.
  const int dir_fd = fd.release();
  while (const dirent* entry = ::readdir(listing)) {
    const auto owner = temp_name_owner(entry->d_name);
    // A process that is gone, or that is not this program's, no longer
    // writes the file. EPERM means a live process of another user.
    if (!owner || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    struct stat status;
    if (::fstatat(dir_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      dir_(std::move(other.dir_)),
      temp_path_(std::move(other.temp_path_)),
      reserve_(std::move(other.reserve_)) {
  other.temp_path_.reset();
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() noexcept {
  if (temp_path_) ::unlink(temp_path_->c_str());
  temp_path_.reset();
  fd_.reset();
}

Result<void> PendingFile::write(std::string_view bytes) {
  if (auto room = reserve_.claim(bytes.size()); !room) return room.error();
  if (int error = write_all(fd_.get(), bytes); error != 0) {
    if (error == ENOSPC) return Error{std::string(kDiskFullMessage) + ": cannot write into " + dir_.string()};
    return Error{"Cannot write the download into " + dir_.string() + ": " + error_text(error)};
  }
  return {};
}

int PendingFile::link_to(const std::string& path) {
  int linked = 0;
  if (temp_path_) {
    linked = ::link(temp_path_->c_str(), path.c_str());
  } else {
    // Linking an unnamed file through /proc needs no privilege, unlike AT_EMPTY_PATH.
    std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  }
  return linked == 0 ? 0 : errno;
}

Result<std::string> PendingFile::commit(std::string path, const NextFreePath& next_free_path) {
  for (;;) {
    int error = link_to(path);
    if (error == 0) break;
    if (error != EEXIST) {
      discard();
      return Error{"Cannot save " + path + ": " + error_text(error)};
    }
    path = next_free_path(path);
  }
  if (int error = fd_.close(); error != 0) {
    ::unlink(path.c_str());
    discard();
    return Error{"Cannot save " + path + ": " + error_text(error)};
  }
  discard();
  return path;
}

}  // namespace hv
