#include "services/pending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "base/fd.h"

namespace hv {
namespace {

constexpr mode_t kFileMode = 0666;
constexpr int kTempNameAttempts = 100;

// A hidden name for the file while it is written, in case the file system
// cannot keep unnamed files.
std::string temp_name() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = ".harbovane-";
  for (auto bits = generator(); name.size() < 11 + 16; bits >>= 4) name += kDigits[bits & 0xF];
  return name + ".part";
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
