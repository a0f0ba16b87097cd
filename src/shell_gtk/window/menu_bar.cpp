/*
 * Builds a tree of GTK menu widgets by walking a menu model recursively: each entry becomes a
 * widget according to its kind, and a submenu sends its own entries through the same walk. The
 * callbacks are moved into one shared object, and the handler of a custom or role item holds a
 * reference to it, so they live as long as an item may call them. Accelerators reach GTK in its
 * own syntax and are then either bound in the accelerator group or only drawn beside the label.
 */
#include "shell_gtk/window/menu_bar.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/ascii.h"
#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

struct RoleItem {
  const char* label;
  const char* accelerator;  // GTK syntax; null for none
  bool install;             // false: shown only, the web view handles the key
};

// Roles with no counterpart on this desktop (hiding applications) are left out.
std::optional<RoleItem> role_item(NativeRole role) {
  switch (role) {
    case NativeRole::Copy: return RoleItem{"Copy", "<Control>c", false};
    case NativeRole::Cut: return RoleItem{"Cut", "<Control>x", false};
    case NativeRole::Paste: return RoleItem{"Paste", "<Control>v", false};
    case NativeRole::Undo: return RoleItem{"Undo", "<Control>z", false};
    case NativeRole::Redo: return RoleItem{"Redo", "<Control><Shift>z", false};
    case NativeRole::SelectAll: return RoleItem{"Select All", "<Control>a", false};
    case NativeRole::EnterFullscreen: return RoleItem{"Toggle Full Screen", "F11", true};
    case NativeRole::Minimize: return RoleItem{"Minimize", nullptr, true};
    case NativeRole::Quit: return RoleItem{"Quit", "<Control>q", true};
    // Separators are built in role_widget before it asks here, so "none" drops only the hiding
    // roles from the menu.
    case NativeRole::Separator:
    case NativeRole::Hide:
    case NativeRole::HideOthers:
    case NativeRole::ShowAll: return std::nullopt;
  }
  return std::nullopt;
}

// With `install` the key goes into `group` and activates the item; without it the key is only
// drawn. Text GTK cannot parse yields key 0, and the item then stays usable without a key.
void show_or_install(GtkWidget* item, const char* accelerator, bool install, GtkAccelGroup* group) {
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(accelerator, &key, &modifiers);
  if (key == 0) return;
  if (install) {
    gtk_widget_add_accelerator(item, "activate", group, key, modifiers, GTK_ACCEL_VISIBLE);
  } else {
    // Needs an item made by gtk_menu_item_new_with_label, whose child is a GtkAccelLabel.
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), key, modifiers);
  }
}

// The handler moves to the heap and belongs to the signal connection, whose destroy notify deletes
// it when the item goes. The unary plus turns the lambda into the plain function pointer that
// G_CALLBACK casts.
template <class Handler>
void on_activate(GtkWidget* item, Handler handler) {
  g_signal_connect_data(
      item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
        guard_callback("a menu item", *static_cast<Handler*>(data));
      }),
      new Handler(std::move(handler)), [](gpointer data, GClosure*) { delete static_cast<Handler*>(data); },
      GConnectFlags{});
}

// Declared ahead because submenu_widget and append_entries call each other.
void append_entries(GtkMenuShell* shell, const std::vector<MenuEntry>& entries, GtkAccelGroup* group,
                    const std::shared_ptr<MenuBarActions>& actions);

GtkWidget* custom_widget(const CustomItem& custom, GtkAccelGroup* group,
                         const std::shared_ptr<MenuBarActions>& actions) {
  GtkWidget* item = gtk_menu_item_new_with_label(custom.title.c_str());
  gtk_widget_set_sensitive(item, custom.enabled);
  if (const auto accelerator = gtk_accelerator(custom.accelerator)) {
    show_or_install(item, accelerator->c_str(), true, group);
  }
  // The id is copied, so the item does not depend on the menu model outliving the build.
  on_activate(item, [actions, id = custom.id] { actions->custom(id); });
  return item;
}

// Returns null for a role that role_item leaves out; append_entries then skips it.
GtkWidget* role_widget(NativeRole role, GtkAccelGroup* group,
                       const std::shared_ptr<MenuBarActions>& actions) {
  if (role == NativeRole::Separator) return gtk_separator_menu_item_new();
  const auto shown = role_item(role);
  if (!shown) return nullptr;
  GtkWidget* item = gtk_menu_item_new_with_label(shown->label);
  if (shown->accelerator) show_or_install(item, shown->accelerator, shown->install, group);
  on_activate(item, [actions, role] { actions->native(role); });
  return item;
}

GtkWidget* submenu_widget(const Submenu& submenu, GtkAccelGroup* group,
                          const std::shared_ptr<MenuBarActions>& actions) {
  GtkWidget* item = gtk_menu_item_new_with_label(submenu.title.c_str());
  gtk_widget_set_sensitive(item, submenu.enabled);
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), group);
  append_entries(GTK_MENU_SHELL(menu), submenu.entries, group, actions);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  return item;
}

void append_entries(GtkMenuShell* shell, const std::vector<MenuEntry>& entries, GtkAccelGroup* group,
                    const std::shared_ptr<MenuBarActions>& actions) {
  for (const MenuEntry& entry : entries) {
    // A new kind of entry needs a branch of its own here, as the lambda returns no widget for a
    // type it does not match.
    GtkWidget* widget = std::visit(
        [&](const auto& value) -> GtkWidget* {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, CustomItem>) return custom_widget(value, group, actions);
          if constexpr (std::is_same_v<T, NativeRole>) return role_widget(value, group, actions);
          if constexpr (std::is_same_v<T, Submenu>) return submenu_widget(value, group, actions);
        },
        static_cast<const MenuEntry::variant&>(entry));
    if (widget) gtk_menu_shell_append(shell, widget);
  }
}

}  // namespace

GtkWidget* build_menu_bar(const Menu& menu, GtkAccelGroup* accelerators, MenuBarActions actions) {
  GtkWidget* bar = gtk_menu_bar_new();
  append_entries(GTK_MENU_SHELL(bar), menu.entries, accelerators,
                 std::make_shared<MenuBarActions>(std::move(actions)));
  return bar;
}

// Translates the modifiers one by one, then the key, so "Cmd+Enter" becomes "<Super>Return". An
// unknown modifier rejects the whole accelerator rather than binding a different combination.
std::optional<std::string> gtk_accelerator(std::string_view accelerator) {
  if (accelerator.empty()) return std::nullopt;
  std::string result;
  std::size_t start = 0;
  // Every "+"-separated token but the last is a modifier; searching from one
  // past the start lets "Ctrl++" name the plus key.
  for (auto plus = accelerator.find('+', 1); plus != std::string_view::npos;
       plus = accelerator.find('+', start + 1)) {
    const auto modifier = ascii_lower(accelerator.substr(start, plus - start));
    // "CmdOrCtrl" means Control here, while a plain "Cmd" further down means Super.
    if (modifier == "cmdorctrl" || modifier == "commandorcontrol" || modifier == "ctrl" ||
        modifier == "control") {
      result += "<Control>";
    } else if (modifier == "shift") {
      result += "<Shift>";
    } else if (modifier == "alt" || modifier == "option") {
      result += "<Alt>";
    } else if (modifier == "super" || modifier == "cmd" || modifier == "command" || modifier == "meta") {
      result += "<Super>";
    } else {
      return std::nullopt;
    }
    start = plus + 1;
  }
  // The rest after the last separator; for "Ctrl+" it is empty, which the parse below turns into
  // none.
  auto key = std::string(accelerator.substr(start));
  if (key.size() == 1) {
    // GTK names punctuation keys ("plus", "minus"); letters are lower case.
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(key[0]))));
    if (!name) return std::nullopt;
    key = name;
  } else if (ascii_lower(key) == "enter") {
    key = "Return";
  } else if (ascii_lower(key) == "esc") {
    key = "Escape";
  }
  result += key;
  // Parsed only as a check: a longer key name is passed on as written, and key 0 means GTK does
  // not know it.
  guint parsed = 0;
  GdkModifierType parsed_modifiers{};
  gtk_accelerator_parse(result.c_str(), &parsed, &parsed_modifiers);
  if (parsed == 0) return std::nullopt;
  return result;
}

}  // namespace hv::shell::gtk
