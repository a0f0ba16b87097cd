#pragma once

// What the window-state add-on remembers of a window, and which of it.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace hv::window_state {

// Which properties are saved and restored; the bit values are part of the
// add-on's interface.
enum StateFlags : std::uint32_t {
  kSize = 1,
  kPosition = 2,
  kMaximized = 4,
  kVisible = 8,
  kDecorations = 16,
  kFullscreen = 32,
  kAllFlags = 63,
};

// One window's saved state. Sizes are logical pixels, the position physical
// pixels of the window's top-left corner in desktop coordinates.
struct Record {
  double width = 0.0;
  double height = 0.0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  // A record equal to the default one means nothing has been saved yet.
  bool operator==(const Record&) const = default;
};

// Window label to its record.
using Table = std::unordered_map<std::string, Record>;

}  // namespace hv::window_state
