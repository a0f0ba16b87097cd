/*
 * Carries a window's size, position and state between the window and a table of saved records.
 * With a saved record, restore applies it as an ordered series of requests; with an empty table it
 * records the window as it stands and then shows it. capture goes the other way, copying the
 * window into a record while keeping old values where the current ones would mislead. Both stop at
 * the first failing query or request. Sizes are stored in logical units and positions in physical
 * pixels, so the monitor's scale affects just the size.
 */
#include "services/window_state/sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "record_printer.h"
#include "support/fake_window.h"

namespace hv::window_state {
namespace {

// Two monitors side by side; the right one at scale 2.
const std::vector<shell::Monitor> kMonitors{{"left", {0, 0}, {1920, 1080}, 1.0},
                                            {"right", {1920, 0}, {2560, 1440}, 2.0}};

// One saved record and the exact requests it must lead to, in order.
struct RestoreCase {
  std::string name;
  // The braces in the cases give width, height, x, y, maximized, visible, decorated and
  // fullscreen, in that order.
  Record record;
  // Names the queries and requests of the fake window that fail; empty means that restore must
  // succeed.
  std::set<std::string> failing;
  std::vector<std::string> calls;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the case.
void PrintTo(const RestoreCase& test, std::ostream* out) { *out << test.name; }

class Restore : public ::testing::TestWithParam<RestoreCase> {};

// A position is applied when it lies strictly inside a monitor. x = 1920 is the left edge of the
// right monitor and the end of the left one, so it counts as inside neither and the position
// request is left out, while the remaining steps still run.
TEST_P(Restore, AppliesTheSavedRecordInOrder) {
  test::FakeWindow window;
  window.monitors = kMonitors;
  window.failing = GetParam().failing;
  Table table{{"lumo", GetParam().record}};
  auto restored = restore(window, table, kAllFlags);
  EXPECT_EQ(restored.ok(), GetParam().failing.empty());
  // Requests made before a failure stay in the list, and the failed one is not recorded. A huge
  // size is held to 1920x1080: the right monitor has more pixels, but at scale 2 it measures just
  // 1280x720 in logical units.
  EXPECT_EQ(window.calls(), GetParam().calls);
  // Restoring leaves the saved record as it was, even when a size was clamped, a position skipped
  // or a request failed.
  EXPECT_EQ(table, (Table{{"lumo", GetParam().record}}));
}

// Size comes before position, and both before maximizing and full screen; showing and focusing
// come last, so the window appears with its state already in place.
const std::vector<std::string> kAllSteps{"set_decorations false",
                                         "set_inner_size 800.000000x600.000000",
                                         "set_outer_position 2000,100",
                                         "maximize",
                                         "set_fullscreen true",
                                         "show",
                                         "focus"};

// The window sits on two monitors: "left" 0..1920 at scale 1, "right" 1920..4480 at scale 2.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Records, Restore, ::testing::Values(
    RestoreCase{"default_record_changes_nothing", Record{}, {}, {}},
    RestoreCase{"every_step", {800, 600, 2000, 100, true, true, false, true}, {}, kAllSteps},
    RestoreCase{"false_values_never_hide_or_unmaximize", {800, 600, 2000, 100, false, false, true, false}, {},
                {"set_decorations true", "set_inner_size 800.000000x600.000000", "set_outer_position 2000,100",
                 "set_fullscreen false"}},
    RestoreCase{"position_on_a_disconnected_monitor", {800, 600, 5000, 100, true, true, false, true}, {},
                {"set_decorations false", "set_inner_size 800.000000x600.000000", "maximize",
                 "set_fullscreen true", "show", "focus"}},
    RestoreCase{"x_on_a_monitors_left_edge_is_outside", {800, 600, 1920, 100, false, true, true, false}, {},
                {"set_decorations true", "set_inner_size 800.000000x600.000000", "set_fullscreen false",
                 "show", "focus"}},
    RestoreCase{"y_on_a_monitors_top_edge_is_outside", {800, 600, 100, 0, false, true, true, false}, {},
                {"set_decorations true", "set_inner_size 800.000000x600.000000", "set_fullscreen false",
                 "show", "focus"}},
    RestoreCase{"size_that_is_not_finite_is_not_applied", {INFINITY, 600, 100, 100, false, true, true, false}, {},
                {"set_decorations true", "set_outer_position 100,100", "set_fullscreen false", "show", "focus"}},
    RestoreCase{"failing_request_ends_restore", {800, 600, 2000, 100, true, true, false, true},
                {"set_inner_size"},
                {"set_decorations false"}},
    RestoreCase{"failing_monitor_query_ends_restore", {800, 600, 2000, 100, true, true, false, true},
                {"available_monitors"},
                {"set_decorations false"}},
    RestoreCase{"huge_size_is_held_to_the_largest_monitor", {3e9, 1e308, 100, 100, false, true, true, false}, {},
                {"set_decorations true", "set_inner_size 1920.000000x1080.000000", "set_outer_position 100,100",
                 "set_fullscreen false", "show", "focus"}},
    RestoreCase{"tiny_size_is_raised_to_the_minimum", {1, 1, 100, 100, false, true, true, false}, {},
                {"set_decorations true", "set_inner_size 100.000000x100.000000", "set_outer_position 100,100",
                 "set_fullscreen false", "show", "focus"}},
    RestoreCase{"failing_show_ends_restore", {800, 600, 2000, 100, true, true, false, true},
                {"show"},
                {"set_decorations false", "set_inner_size 800.000000x600.000000", "set_outer_position 2000,100",
                 "maximize", "set_fullscreen true"}}),
    [](const auto& test) { return test.param.name; });
// clang-format on

TEST(RestoreFirstRun, RecordsTheCurrentLogicalStateThenShowsAndFocuses) {
  test::FakeWindow window;
  window.monitors = kMonitors;
  window.position = {2100, 200};
  // On the right monitor at scale 2 this is 800x600 in logical units, while the position is
  // recorded unchanged.
  window.size = {1600, 1200};
  window.maximized = true;
  Table table;
  ASSERT_TRUE(restore(window, table, kAllFlags));
  // visible is false here although the window gets shown: the record is taken before the show
  // request.
  EXPECT_EQ(table, (Table{{"lumo", Record{800, 600, 2100, 200, true, false, true, false}}}));
  EXPECT_EQ(window.calls(), (std::vector<std::string>{"show", "focus"}));
}

TEST(RestoreFirstRun, OnWaylandRecordsNeitherThePositionNorMaximized) {
  test::FakeWindow window;
  window.monitors = kMonitors;
  window.position = {26, 23};
  window.maximized = true;
  // The window cannot place itself here, so the position it reports is recorded as 0,0 and its
  // maximized state as false, although the window gives other values for both. The size is still
  // taken.
  window.placement_state = {.tiled = false, .self_placed = false};
  Table table;
  ASSERT_TRUE(restore(window, table, kAllFlags));
  EXPECT_EQ(table, (Table{{"lumo", Record{1200, 780, 0, 0, false, false, true, false}}}));
}

TEST(RestoreFirstRun, OffFlagsGiveZeroesAndDefaults) {
  test::FakeWindow window;
  window.monitors = kMonitors;
  // Differs from the recorded default of true, which proves that a field whose flag is off is not
  // read from the window.
  window.decorated = false;
  Table table;
  // With the flag for visibility off, restore neither shows nor focuses the window, and the size
  // and position stay zero.
  ASSERT_TRUE(restore(window, table, StateFlags(kMaximized | kFullscreen)));
  EXPECT_EQ(table, (Table{{"lumo", Record{0, 0, 0, 0, false, true, true, false}}}));
  EXPECT_TRUE(window.calls().empty());
}

TEST(RestoreFirstRun, FailingQueryRecordsNothingAndShowsNothing) {
  test::FakeWindow window;
  window.monitors = kMonitors;
  window.failing = {"is_visible"};
  Table table;
  EXPECT_FALSE(restore(window, table, kAllFlags));
  // No half-filled record is left behind, so a later restore with this table is again a first run.
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(window.calls().empty());
}

// Size, position, visible and decorated differ from what the windows in the Capture cases report,
// so a kept field can be told from a copied one.
const Record kBefore{640, 480, 300, 200, false, true, true, false};

struct CaptureCase {
  std::string name;
  // Position and size are what the window reports in physical pixels; the expected record holds
  // the size divided by the scale of the window's monitor.
  shell::PhysicalPosition position;
  shell::PhysicalSize size;
  bool maximized;
  std::set<std::string> failing;
  Record expected;
};

void PrintTo(const CaptureCase& test, std::ostream* out) { *out << test.name; }

class Capture : public ::testing::TestWithParam<CaptureCase> {};

// Size and position are judged apart. At (1920, 100) a window of 1000x700 is recorded as 500x350
// by the right monitor's scale of 2, but its corner lies on an edge, so the old position stays. A
// size with a zero side is dropped whole: 0x700 leaves 640x480.
TEST_P(Capture, CopiesTheWindowIntoTheRecord) {
  test::FakeWindow window;
  window.monitors = kMonitors;
  window.position = GetParam().position;
  window.size = GetParam().size;
  window.maximized = GetParam().maximized;
  window.fullscreen = false;
  window.decorated = false;
  window.visible = false;
  window.failing = GetParam().failing;
  Record record = kBefore;
  auto captured = capture(window, record, kAllFlags);
  EXPECT_EQ(captured.ok(), GetParam().failing.empty());
  // Checked after failures too, because capture writes fields as it goes. When is_visible fails,
  // decorated has already been copied, while visible, size and position keep their old values.
  EXPECT_EQ(record, GetParam().expected);
  // capture must just read the window, never ask it to change.
  EXPECT_TRUE(window.calls().empty());
}

// Each window is undecorated and hidden; the record starts as kBefore.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Windows, Capture, ::testing::Values(
    CaptureCase{"on_a_scale_1_monitor", {100, 50}, {1200, 780}, false, {},
                {1200, 780, 100, 50, false, false, false, false}},
    CaptureCase{"logical_size_on_a_scale_2_monitor", {2100, 200}, {1600, 1200}, false, {},
                {800, 600, 2100, 200, false, false, false, false}},
    CaptureCase{"maximized_keeps_the_last_size_and_position", {0, 0}, {1920, 1080}, true, {},
                {640, 480, 300, 200, true, false, false, false}},
    CaptureCase{"corner_on_a_left_edge_keeps_the_position", {1920, 100}, {1000, 700}, false, {},
                {500, 350, 300, 200, false, false, false, false}},
    CaptureCase{"corner_off_every_monitor_keeps_the_position", {-50, 100}, {1000, 700}, false, {},
                {1000, 700, 300, 200, false, false, false, false}},
    CaptureCase{"zero_size_keeps_the_size", {100, 50}, {0, 700}, false, {},
                {640, 480, 100, 50, false, false, false, false}},
    CaptureCase{"failing_maximized_query_changes_nothing", {100, 50}, {1200, 780}, false, {"is_maximized"},
                kBefore},
    CaptureCase{"failing_query_keeps_the_earlier_fields", {100, 50}, {1200, 780}, false, {"is_visible"},
                {640, 480, 300, 200, false, true, false, false}},
    CaptureCase{"failing_size_query_ends_before_the_size", {100, 50}, {1200, 780}, false, {"inner_size"},
                {640, 480, 300, 200, false, false, false, false}},
    CaptureCase{"failing_monitor_query_ends_before_the_size", {100, 50}, {1200, 780}, false, {"current_monitor"},
                {640, 480, 300, 200, false, false, false, false}},
    CaptureCase{"failing_position_query_ends_after_the_size", {100, 50}, {1200, 780}, false, {"outer_position"},
                {1200, 780, 300, 200, false, false, false, false}}),
    [](const auto& test) { return test.param.name; });
// clang-format on

struct PlacementCase {
  std::string name;
  // An empty placement in the cases means a window that is not tiled and places itself, so its
  // size and position are both taken.
  shell::Placement placement;
  bool maximized;
  std::set<std::string> failing;
  Record expected;
};

void PrintTo(const PlacementCase& test, std::ostream* out) { *out << test.name; }

class CaptureByPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CaptureByPlacement, KeepsOnlyWhatTheUserChose) {
  test::FakeWindow window;
  window.monitors = kMonitors;
  // Lies strictly inside the left monitor, so where the old position is kept, the placement is the
  // reason and not the edge rule.
  window.position = {26, 23};
  window.size = {960, 1040};
  window.maximized = GetParam().maximized;
  window.placement_state = GetParam().placement;
  window.failing = GetParam().failing;
  window.visible = true;
  // Starts maximized, unlike the results expected of successful captures, so a cleared flag shows
  // that capture wrote it. When the placement query fails it stays true, which shows that this
  // query comes before the first write.
  Record record{640, 480, 300, 200, true, true, true, false};
  EXPECT_EQ(capture(window, record, kAllFlags).ok(), GetParam().failing.empty());
  EXPECT_EQ(record, GetParam().expected);
}

// The record starts maximized at 640x480 on (300, 200).
// clang-format off
INSTANTIATE_TEST_SUITE_P(Placements, CaptureByPlacement, ::testing::Values(
    PlacementCase{"tiled_keeps_the_normal_size_and_position", {.tiled = true}, false, {},
                  {640, 480, 300, 200, false, true, true, false}},
    PlacementCase{"wayland_tiling_reported_as_maximized_is_not_maximized", {.tiled = false, .self_placed = false},
                  true, {}, {640, 480, 300, 200, false, true, true, false}},
    PlacementCase{"wayland_takes_the_size_but_never_the_position", {.tiled = false, .self_placed = false}, false,
                  {}, {960, 1040, 300, 200, false, true, true, false}},
    PlacementCase{"x11_takes_the_size_and_position", {}, false, {}, {960, 1040, 26, 23, false, true, true, false}},
    PlacementCase{"failing_placement_query_changes_nothing", {}, false, {"placement"},
                  {640, 480, 300, 200, true, true, true, false}}),
    [](const auto& test) { return test.param.name; });
// clang-format on

TEST(CaptureInFullScreen, KeepsTheNormalSizeAndPosition) {
  test::FakeWindow window;
  window.monitors = kMonitors;
  window.position = {0, 0};
  // Fills the left monitor. Copied into the record, it would replace the 640x480 the window should
  // return to after full screen.
  window.size = {1920, 1080};
  window.fullscreen = true;
  Record record = kBefore;
  ASSERT_TRUE(capture(window, record, kAllFlags));
  EXPECT_EQ(record, (Record{640, 480, 300, 200, false, false, true, true}));
}

TEST(CaptureWithoutMonitors, TakesThePhysicalSizeAndKeepsThePosition) {
  test::FakeWindow window;
  // With no monitor there is no scale to divide by, so 1000x700 is stored as it is. The corner
  // lies on no monitor either, so the earlier position of 300,200 stays.
  window.monitors.clear();
  window.position = {100, 50};
  window.size = {1000, 700};
  Record record = kBefore;
  ASSERT_TRUE(capture(window, record, kAllFlags));
  EXPECT_EQ(record, (Record{1000, 700, 300, 200, false, false, true, false}));
}

}  // namespace
}  // namespace hv::window_state
