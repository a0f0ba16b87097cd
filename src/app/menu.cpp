/*
 * Builds the application menu and carries out its two custom items. The ids "goto_url" and "close"
 * set in build_menu come back in the menu event and are matched as plain strings in
 * menu_event_handle, so an id must be changed in both places. The native roles have no branch in
 * the handler.
 */
#include "app/menu.h"

#include <utility>

#include "base/fatal.h"
#include "shell/window.h"

namespace hv {

shell::Menu build_menu() {
  using shell::NativeRole;
  shell::CustomItem goto_url{.id = "goto_url", .title = "Go to URL...", .accelerator = "CmdOrCtrl+Shift+L"};
  shell::CustomItem close{.id = "close", .title = "Close Window", .accelerator = "CmdOrCtrl+W"};

  shell::Submenu file{.title = "File", .enabled = true, .entries = {}};
  file.entries = {
      NativeRole::Copy,       NativeRole::Cut,
      NativeRole::Paste,      NativeRole::Undo,
      NativeRole::Redo,       NativeRole::SelectAll,
      NativeRole::Separator,  std::move(goto_url),
      NativeRole::Separator,  NativeRole::EnterFullscreen,
      NativeRole::Minimize,   NativeRole::Hide,
      NativeRole::HideOthers, NativeRole::ShowAll,
      NativeRole::Separator,  std::move(close),
      NativeRole::Quit,
  };
  shell::Menu menu;
  menu.entries.emplace_back(std::move(file));
  return menu;
}

void menu_event_handle(const shell::MenuEvent& event) {
  // The shell names the window the item was chosen in; without one there is
  // nothing to act on.
  if (!event.window) return;
  if (event.id == "close") {
    if (auto minimized = event.window->minimize(); !minimized) {
      fatal("can't minimize window: " + minimized.error().message);
    }
  }
  if (event.id == "goto_url") {
    // The dialog lives in the page: the item works only where a script has defined a global
    // showUrlModal.
    if (auto evaluated = event.window->evaluate_script("showUrlModal();"); !evaluated) {
      fatal(evaluated.error().message);
    }
  }
}

}  // namespace hv
