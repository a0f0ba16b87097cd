#include "app/menu.h"

namespace hv {

shell::Menu build_menu() { return {}; }

void menu_event_handle(const shell::MenuEvent&) {}

}  // namespace hv
