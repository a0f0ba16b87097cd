#pragma once

// Moving state between a record and a live window. Both stop at the first
// window request or query that fails and return its error; whatever was done
// before it stays done.

#include "base/result.h"
#include "services/window_state/record.h"
#include "shell/window.h"

namespace hv::window_state {

// Applies the window's saved record, the properties `flags` selects; the size
// is held between a small minimum and the largest monitor's size. A window
// with no record gets one from its current state and, with the visible flag,
// is shown and focused (where the compositor alone places windows, with
// neither its position nor "maximized"); a record equal to the default
// changes nothing.
Result<void> restore(shell::Window& window, Table& table, StateFlags flags);

// Copies the window's current properties that `flags` selects into `record`.
// The size and position of a maximized, tiled or full-screen window, and a
// position not strictly inside the window's monitor, are not taken: the record
// keeps its previous ones. Where the compositor alone places windows
// (Wayland), neither the position nor "maximized" is taken.
Result<void> capture(shell::Window& window, Record& record, StateFlags flags);

}  // namespace hv::window_state
