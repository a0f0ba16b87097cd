#include "services/window_state/sync.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace hv::window_state {
namespace {

// Strict on all four sides: a corner on a monitor's edge is outside it.
bool strictly_contains(const shell::Monitor& monitor, std::int32_t x, std::int32_t y) {
  std::int64_t left = monitor.position.x;
  std::int64_t top = monitor.position.y;
  return left < x && x < left + monitor.size.width && top < y && y < top + monitor.size.height;
}

// The scale of the window's monitor, 1.0 when it is on none.
Result<double> scale_factor(shell::Window& window) {
  auto monitor = window.current_monitor();
  if (!monitor) return monitor.error();
  return monitor.value() ? monitor.value()->scale_factor : 1.0;
}

// The window's inner size in logical pixels.
Result<std::pair<double, double>> logical_size(shell::Window& window) {
  auto scale = scale_factor(window);
  if (!scale) return scale.error();
  auto size = window.inner_size();
  if (!size) return size.error();
  return std::pair{size->width / *scale, size->height / *scale};
}

// A size read from the file reaches the window only when the window can take it.
bool is_usable_size(double width, double height) {
  return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

// The smallest side a restored window gets, in logical pixels; a window
// saved smaller would be hard to find and to grab.
constexpr double kMinSide = 100;
// The largest side without any monitor to measure, in logical pixels.
constexpr double kMaxSideWithoutMonitors = 8192;

// The saved size within the minimum and the largest monitor's logical size.
Result<std::pair<double, double>> clamped_size(shell::Window& window, const Record& record) {
  auto monitors = window.available_monitors();
  if (!monitors) return monitors.error();
  double max_width = monitors->empty() ? kMaxSideWithoutMonitors : kMinSide;
  double max_height = max_width;
  for (const auto& monitor : *monitors) {
    double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
    max_width = std::max(max_width, monitor.size.width / scale);
    max_height = std::max(max_height, monitor.size.height / scale);
  }
  return std::pair{std::clamp(record.width, kMinSide, max_width),
                   std::clamp(record.height, kMinSide, max_height)};
}

Result<void> apply(shell::Window& window, const Record& record, StateFlags flags) {
  if (flags & kDecorations) {
    if (auto done = window.set_decorations(record.decorated); !done) return done;
  }
  if (flags & kSize && is_usable_size(record.width, record.height)) {
    auto size = clamped_size(window, record);
    if (!size) return size.error();
    if (auto done = window.set_inner_size(size->first, size->second); !done) return done;
  }
  if (flags & kPosition) {
    auto monitors = window.available_monitors();
    if (!monitors) return monitors.error();
    for (const auto& monitor : *monitors) {
      if (!strictly_contains(monitor, record.x, record.y)) continue;
      if (auto done = window.set_outer_position({record.x, record.y}); !done) return done;
      break;
    }
  }
  if (flags & kMaximized && record.maximized) {
    if (auto done = window.maximize(); !done) return done;
  }
  if (flags & kFullscreen) {
    if (auto done = window.set_fullscreen(record.fullscreen); !done) return done;
  }
  if (flags & kVisible && record.visible) {
    if (auto done = window.show(); !done) return done;
    if (auto done = window.focus(); !done) return done;
  }
  return {};
}

Result<void> read_bool(Result<bool> (shell::Window::*query)(), shell::Window& window, bool& field) {
  auto value = (window.*query)();
  if (!value) return value.error();
  field = *value;
  return {};
}

// A record of the window as it is now, taken without any monitor test.
Result<Record> current_record(shell::Window& window, StateFlags flags) {
  Record record;
  if (flags & kSize) {
    auto size = logical_size(window);
    if (!size) return size.error();
    record.width = size->first;
    record.height = size->second;
  }
  shell::Placement placement;
  if (flags & (kPosition | kMaximized)) {
    auto placed = window.placement();
    if (!placed) return placed.error();
    placement = *placed;
  }
  // Where the compositor alone places windows, the position a client reads is
  // none it chose (GNOME's shadow offset) and "maximized" may be tiling.
  if (flags & kPosition && placement.self_placed) {
    auto position = window.outer_position();
    if (!position) return position.error();
    record.x = position->x;
    record.y = position->y;
  }
  if (flags & kMaximized) {
    if (auto read = read_bool(&shell::Window::is_maximized, window, record.maximized); !read)
      return read.error();
    record.maximized = record.maximized && placement.self_placed;
  }
  if (flags & kVisible) {
    if (auto read = read_bool(&shell::Window::is_visible, window, record.visible); !read) return read.error();
  }
  if (flags & kDecorations) {
    if (auto read = read_bool(&shell::Window::is_decorated, window, record.decorated); !read)
      return read.error();
  }
  if (flags & kFullscreen) {
    if (auto read = read_bool(&shell::Window::is_fullscreen, window, record.fullscreen); !read)
      return read.error();
  }
  return record;
}

}  // namespace

Result<void> restore(shell::Window& window, Table& table, StateFlags flags) {
  if (auto found = table.find(window.label()); found != table.end()) {
    if (found->second == Record{}) return {};
    return apply(window, found->second, flags);
  }
  auto record = current_record(window, flags);
  if (!record) return record.error();
  table.emplace(window.label(), *record);
  if (flags & kVisible) {
    if (auto done = window.show(); !done) return done;
    if (auto done = window.focus(); !done) return done;
  }
  return {};
}

Result<void> capture(shell::Window& window, Record& record, StateFlags flags) {
  bool maximized = false;
  shell::Placement placement;
  if (flags & (kSize | kPosition | kMaximized)) {
    if (auto read = read_bool(&shell::Window::is_maximized, window, maximized); !read) return read;
    auto placed = window.placement();
    if (!placed) return placed.error();
    placement = *placed;
  }
  // Where the compositor alone places windows, "maximized" may be its tiling:
  // kept, it would maximize the window in a session of another kind.
  if (flags & kMaximized) record.maximized = maximized && placement.self_placed;
  bool fullscreen = false;
  if (flags & (kSize | kPosition | kFullscreen)) {
    if (auto read = read_bool(&shell::Window::is_fullscreen, window, fullscreen); !read) return read;
  }
  if (flags & kFullscreen) record.fullscreen = fullscreen;
  // Maximized, tiled or in full screen, the window has the size and place the
  // window manager gave it; the record keeps the normal ones it returns to.
  const bool normal = !maximized && !fullscreen && !placement.tiled;
  if (flags & kDecorations) {
    if (auto read = read_bool(&shell::Window::is_decorated, window, record.decorated); !read) return read;
  }
  if (flags & kVisible) {
    if (auto read = read_bool(&shell::Window::is_visible, window, record.visible); !read) return read;
  }
  if (flags & kSize) {
    auto size = logical_size(window);
    if (!size) return size.error();
    if (size->first > 0 && size->second > 0 && normal) {
      record.width = size->first;
      record.height = size->second;
    }
  }
  if (flags & kPosition) {
    auto position = window.outer_position();
    if (!position) return position.error();
    // A monitor that cannot be named counts as none: the position is kept.
    auto monitor = window.current_monitor();
    if (monitor && monitor.value() && normal && placement.self_placed &&
        strictly_contains(**monitor, position->x, position->y)) {
      record.x = position->x;
      record.y = position->y;
    }
  }
  return {};
}

}  // namespace hv::window_state
