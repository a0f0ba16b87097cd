#pragma once

// Turns the toolkit-neutral menu model into a GTK menu bar.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/menu_model.h"

namespace hv::shell::gtk {

// What selecting an item does; called on the main thread.
struct MenuBarActions {
  std::function<void(const std::string& id)> custom;
  std::function<void(NativeRole role)> native;
};

// A new (floating) menu bar. Accelerators of custom items and of window and
// application roles go into `accelerators`; editing roles only show theirs,
// so the keys reach the web view's own editing.
GtkWidget* build_menu_bar(const Menu& menu, GtkAccelGroup* accelerators, MenuBarActions actions);

// "CmdOrCtrl+Shift+L" → "<Control><Shift>l"; none when GTK cannot parse it.
std::optional<std::string> gtk_accelerator(std::string_view accelerator);

}  // namespace hv::shell::gtk
