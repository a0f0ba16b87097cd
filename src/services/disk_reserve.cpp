/*
 * Grants a download its bytes from a cached allowance and calls statvfs only when that runs short.
 * A refusal is recognised later by the start of its message.
 */
#include "services/disk_reserve.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/fd.h"

namespace hv {
namespace {

constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 30;

}  // namespace

// 50 GiB keep 0.5 GiB; from 100 GiB on the cap holds.
std::uint64_t disk_reserve_for(std::uint64_t size) { return std::min(size / 100, kMaxReserve); }

// With 9 GiB free and a reserve of 1 GiB, a first claim of 2 GiB leaves room_ at 3 GiB.
Result<void> DiskReserve::claim(std::uint64_t bytes) {
  if (bytes <= room_) {
    room_ -= bytes;
    return {};
  }
  return ask(bytes);
}

Result<void> DiskReserve::ask(std::uint64_t bytes) {
  struct statvfs stats {};
  if (::statvfs(dir_.c_str(), &stats) != 0) {
    return Error{"Cannot read the free space of " + dir_.string() + ": " + error_text(errno)};
  }
  const std::uint64_t size = std::uint64_t{stats.f_blocks} * stats.f_frsize;
  const std::uint64_t free = std::uint64_t{stats.f_bavail} * stats.f_frsize;
  const std::uint64_t reserve = disk_reserve_for(size);
  // The first test keeps the unsigned subtraction from wrapping.
  if (free < reserve || free - reserve < bytes) {
    room_ = 0;
    return Error{std::string(kDiskFullMessage) + ": " + dir_.string() + " keeps its last " +
                 std::to_string(reserve) + " bytes free"};
  }
  // Other writers share the file system, so only half of the room is taken
  // for granted before asking again.
  room_ = (free - reserve - bytes) / 2;
  return {};
}

bool is_disk_full(const Error& error) { return error.message.rfind(kDiskFullMessage, 0) == 0; }

}  // namespace hv
