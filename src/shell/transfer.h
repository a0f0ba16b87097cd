#pragma once

// A running transfer as the window shows it: a row with the file's name, its
// progress and a Cancel button, listed with the others over the web view. A
// row shows only once its transfer has run for about a second, so that quick
// downloads pass without flicker.

#include <cstdint>
#include <functional>
#include <optional>

namespace hv::shell {

class TransferIndicator {
 public:
  // Removes the row. Any thread, also after the window is gone.
  virtual ~TransferIndicator() = default;

  // Bytes so far, and the whole size when it is known. Any thread and cheap:
  // the window reads the latest figures when it redraws.
  virtual void progress(std::uint64_t received, std::optional<std::uint64_t> total) = 0;
};

// What the row's Cancel button does; runs on the main thread, at most once.
using CancelTransfer = std::function<void()>;

}  // namespace hv::shell
