#pragma once

namespace hv::shell::gtk {

// Makes the icon compiled into the program every window's icon.
void set_default_window_icon();

}  // namespace hv::shell::gtk
