#pragma once

// Keeps downloads from filling a file system to the last byte, which breaks
// other programs meanwhile: a download stops while the file system still has
// a reserve left, 1 % of its size or 1 GiB, whichever is smaller.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace hv {

// The reserve of a file system of `size` bytes.
std::uint64_t disk_reserve_for(std::uint64_t size);

// Watches one download into a directory. Not thread-safe: one writer asks.
class DiskReserve {
 public:
  explicit DiskReserve(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // Fails, saying that the disk is full, when `bytes` more would leave the
  // directory's file system below its reserve. Asks the file system again
  // only after a good part of the room it last reported has been used.
  Result<void> claim(std::uint64_t bytes);
  // Asks the file system now whether it is below its reserve.
  Result<void> check() { return ask(0); }

 private:
  Result<void> ask(std::uint64_t bytes);

  std::filesystem::path dir_;
  std::uint64_t room_ = 0;  // what may still be written without asking again
};

// The message of a download stopped by its reserve or by a full disk starts so.
inline constexpr const char* kDiskFullMessage = "The disk is full";

// Whether `error` says that the disk is full.
bool is_disk_full(const Error& error);

}  // namespace hv
