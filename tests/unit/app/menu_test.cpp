/*
 * Checks the application menu's contents and what its events do to a window. The built menu is
 * flattened into one line of text per entry, so that order, ids, titles and accelerators are
 * compared in a single list. Events are sent to a fake window that records calls and scripts
 * separately, and refused operations are run as death tests because they end the process.
 */
#include "app/menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_window.h"

namespace hv {
namespace {

using shell::NativeRole;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string describe(const shell::MenuEntry& entry) {
  if (auto* item = std::get_if<shell::CustomItem>(&entry)) {
    // Only an enabled item gets the last part, so a disabled one shows up as a mismatch in the
    // expected list.
    return item->id + " | " + item->title + " | " + item->accelerator + (item->enabled ? " | enabled" : "");
  }
  if (auto* role = std::get_if<NativeRole>(&entry)) {
    switch (*role) {
      case NativeRole::Copy: return "copy";
      case NativeRole::Cut: return "cut";
      case NativeRole::Paste: return "paste";
      case NativeRole::Undo: return "undo";
      case NativeRole::Redo: return "redo";
      case NativeRole::SelectAll: return "select all";
      case NativeRole::Separator: return "---";
      case NativeRole::EnterFullscreen: return "enter full screen";
      case NativeRole::Minimize: return "minimize";
      case NativeRole::Hide: return "hide";
      case NativeRole::HideOthers: return "hide others";
      case NativeRole::ShowAll: return "show all";
      case NativeRole::Quit: return "quit";
    }
  }
  // What is left must be a submenu. A role missing from the switch above would also arrive here,
  // and std::get would then throw std::bad_variant_access instead of returning a wrong text.
  return "submenu " + std::get<shell::Submenu>(entry).title;
}

TEST(BuildMenu, OneFileMenuWithTheSeventeenEntriesInOrder) {
  auto menu = build_menu();
  ASSERT_EQ(menu.entries.size(), 1u);
  // get_if gives null when the entry is of another kind, and the assertion below stops the test
  // before file is dereferenced.
  const auto* file = std::get_if<shell::Submenu>(&menu.entries.front());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->title, "File");
  EXPECT_TRUE(file->enabled);

  std::vector<std::string> entries;
  for (const auto& entry : file->entries) entries.push_back(describe(entry));
  EXPECT_THAT(entries, ElementsAre("copy", "cut", "paste", "undo", "redo", "select all", "---",
                                   "goto_url | Go to URL... | CmdOrCtrl+Shift+L | enabled", "---",
                                   "enter full screen", "minimize", "hide", "hide others", "show all", "---",
                                   "close | Close Window | CmdOrCtrl+W | enabled", "quit"));
}

struct EventCase {
  std::string id;
  std::vector<std::string> calls;
  std::vector<std::string> scripts;
};

// GoogleTest finds this by argument-dependent lookup and prints the id for a parameter instead of
// the struct's raw bytes.
void PrintTo(const EventCase& test, std::ostream* out) { *out << '"' << test.id << '"'; }

class MenuEventHandle : public ::testing::TestWithParam<EventCase> {};

TEST_P(MenuEventHandle, ActsOnTheEventsWindowByExactId) {
  auto window = std::make_shared<test::FakeWindow>();
  menu_event_handle({GetParam().id, window});
  EXPECT_EQ(window->calls(), GetParam().calls);
  EXPECT_EQ(window->scripts(), GetParam().scripts);
  // Minimizing is the only window call in the table, so a case with calls must leave the window
  // minimized and a case without must not.
  EXPECT_EQ(window->minimized, !GetParam().calls.empty());
}

// Ids are matched with their case: "close" minimizes the window, while "Close" does nothing.
// "quit" is a native role in the menu, and an event with that id leaves the window alone.
INSTANTIATE_TEST_SUITE_P(Ids, MenuEventHandle,
                         ::testing::Values(EventCase{"close", {"minimize"}, {}},
                                           EventCase{"goto_url", {}, {"showUrlModal();"}},
                                           EventCase{"Close", {}, {}}, EventCase{"GOTO_URL", {}, {}},
                                           EventCase{"quit", {}, {}}, EventCase{"", {}, {}}));

// The id is one that would act on a window, so the test passes only if the null window is handled
// before use.
TEST(MenuEventHandle, EventWithoutWindowDoesNothing) { menu_event_handle({"close", nullptr}); }

TEST(MenuEventHandleDeathTest, RefusedMinimizeEndsTheProcessWithItsReason) {
  auto window = std::make_shared<test::FakeWindow>();
  window->failing = {"minimize"};
  // The statement runs in a child process, so the exit does not end the test run.
  EXPECT_EXIT(menu_event_handle({"close", window}), ::testing::ExitedWithCode(1),
              "^can't minimize window: minimize refused\n$");
}

TEST(MenuEventHandleDeathTest, RefusedScriptEndsTheProcessWithTheShellsReasonOnly) {
  auto window = std::make_shared<test::FakeWindow>();
  // Unlike the minimize case, no text of the handler's own goes before the reason, and the
  // anchored pattern would reject any.
  window->failing = {"evaluate_script"};
  EXPECT_EXIT(menu_event_handle({"goto_url", window}), ::testing::ExitedWithCode(1),
              "^evaluate_script refused\n$");
}

}  // namespace
}  // namespace hv
