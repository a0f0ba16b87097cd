#pragma once

// The window-state add-on: the table is loaded from ".window-state" when the
// shell initialises, a window's saved state is applied when it is created,
// refreshed on each close request, and the table is written back at exit.
// Its errors are dropped: the window then simply opens as configured.

#include "services/window_state/record.h"
#include "shell/builder.h"

namespace hv::window_state {

// The add-on's four hooks, sharing one table behind one lock; `flags` selects
// the properties saved and restored.
shell::AddOn make_window_state_add_on(StateFlags flags);

}  // namespace hv::window_state
