#pragma once

// A toolkit-neutral menu model; the shell turns it into the platform's menu.

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace hv::shell {

class Window;

// Items the shell realises with the platform's own label, action and shortcut.
enum class NativeRole {
  Copy,
  Cut,
  Paste,
  Undo,
  Redo,
  SelectAll,
  Separator,
  EnterFullscreen,
  Minimize,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
};

// An item of the program's own: selecting it produces a MenuEvent with its id.
struct CustomItem {
  std::string id;
  std::string title;
  std::string accelerator;  // "CmdOrCtrl+Shift+L"; empty for none
  bool enabled = true;
};

struct MenuEntry;

struct Submenu {
  std::string title;
  bool enabled = true;
  std::vector<MenuEntry> entries;
};

struct MenuEntry : std::variant<CustomItem, NativeRole, Submenu> {
  using variant::variant;
};

struct Menu {
  std::vector<MenuEntry> entries;
};

struct MenuEvent {
  std::string id;
  std::shared_ptr<Window> window;
};

}  // namespace hv::shell
