#pragma once

// Hands work to the GTK main loop from any thread.

#include <functional>

namespace hv::shell::gtk {

// Runs `task` on the main loop after everything posted before it (first in,
// first out, also when called on the main thread itself).
void post_to_main(std::function<void()> task);

}  // namespace hv::shell::gtk
