#pragma once

#include "shell/menu_model.h"

namespace hv {

// The application menu: one "File" submenu with the editing, window and
// application items and the two commands "Go to URL..." and "Close Window".
shell::Menu build_menu();

// Serves the two custom items: "close" minimises, "goto_url" opens the
// go-to-URL dialog in the page.
void menu_event_handle(const shell::MenuEvent& event);

}  // namespace hv
