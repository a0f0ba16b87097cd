// The GTK menu bar built from the menu model.

#include "shell_gtk/window/menu_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv::shell::gtk {
namespace {

// Checks how accelerator texts and a menu model turn into their GTK forms. One test compares a
// table of model texts with what gtk_accelerator returns. The other builds a real bar from a
// single submenu, reads its items back through the two helpers, queries the accelerator group, and
// then activates items to see which handler each one reaches.
TEST(GtkAccelerator, TranslatesTheModelSyntax) {
  // In "CmdOrCtrl++" the first plus separates and the second is the key, hence <Control>plus. An
  // unknown modifier, an unknown key and an empty text each give nullopt.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"CmdOrCtrl+Shift+L", "<Control><Shift>l"}, {"CmdOrCtrl+W", "<Control>w"},
      {"Ctrl+Alt+Enter", "<Control><Alt>Return"}, {"F11", "F11"},
      {"CmdOrCtrl++", "<Control>plus"},           {"Hyper+W", std::nullopt},
      {"CmdOrCtrl+NoSuchKey", std::nullopt},      {"", std::nullopt},
  };
  for (const auto& [model, expected] : cases) EXPECT_EQ(gtk_accelerator(model), expected) << model;
}

// GTK hands over the list but not the widgets in it, so only the list is freed; the returned
// pointers hold no references.
std::vector<GtkWidget*> children(GtkWidget* container) {
  std::vector<GtkWidget*> out;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* node = list; node; node = node->next) out.push_back(GTK_WIDGET(node->data));
  g_list_free(list);
  return out;
}

std::string label(GtkWidget* item) {
  return GTK_IS_SEPARATOR_MENU_ITEM(item) ? "--" : gtk_menu_item_get_label(GTK_MENU_ITEM(item));
}

TEST(MenuBar, BuildsItemsInOrderLeavesOutRolesWithoutCounterpartAndDispatches) {
  gtk_init(nullptr, nullptr);
  const Menu menu{{Submenu{
      "File",
      true,
      {NativeRole::Copy, NativeRole::Separator, CustomItem{"goto_url", "Go to URL...", "CmdOrCtrl+Shift+L"},
       NativeRole::Hide, NativeRole::HideOthers, NativeRole::ShowAll, NativeRole::Minimize,
       CustomItem{"close", "Close Window", "CmdOrCtrl+W"}, NativeRole::Quit}}}};
  GtkAccelGroup* group = gtk_accel_group_new();
  std::vector<std::string> selected;
  // Holding a reference of its own keeps the bar's memory valid through gtk_widget_destroy until
  // the unref at the end. The handlers write to selected by reference, so it has to outlive their
  // use.
  GtkWidget* bar = g_object_ref_sink(build_menu_bar(
      menu, group,
      {.custom = [&](const std::string& id) { selected.push_back(id); },
       .native =
           [&](NativeRole role) { selected.push_back("role " + std::to_string(static_cast<int>(role))); }}));

  const auto top = children(bar);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(label(top[0]), "File");
  const auto items = children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(top[0])));
  std::vector<std::string> labels;
  for (auto* item : items) labels.push_back(label(item));
  // Nine model entries become six items: Hide, HideOthers and ShowAll are dropped, and the rest
  // keep their order.
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Copy", "--", "Go to URL...", "Minimize", "Close Window", "Quit"}));

  // Custom items answer their keys; editing keys are left to the web view.
  EXPECT_TRUE(
      gtk_accel_group_query(group, GDK_KEY_l, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), nullptr));
  EXPECT_TRUE(gtk_accel_group_query(group, GDK_KEY_w, GDK_CONTROL_MASK, nullptr));
  EXPECT_FALSE(gtk_accel_group_query(group, GDK_KEY_c, GDK_CONTROL_MASK, nullptr));

  // The indices count built items, not model entries: Quit is entry 8 of the model but item 5
  // here. Activation emits its signal synchronously, so selected can be compared without running
  // the main loop.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[2]));
  gtk_menu_item_activate(GTK_MENU_ITEM(items[4]));
  gtk_menu_item_activate(GTK_MENU_ITEM(items[5]));
  EXPECT_EQ(selected,
            (std::vector<std::string>{"goto_url", "close",
                                      "role " + std::to_string(static_cast<int>(NativeRole::Quit))}));
  gtk_widget_destroy(bar);
  g_object_unref(bar);
  g_object_unref(group);
}

}  // namespace
}  // namespace hv::shell::gtk
