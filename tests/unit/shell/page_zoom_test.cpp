/*
 * Checks how page_zoom_level turns a stored percentage into a zoom factor, with out-of-range
 * values clamped and malformed ones read as 1.0.
 */
#include "shell/page_zoom.h"

#include <gtest/gtest.h>

namespace hv::shell {
namespace {

TEST(PageZoom, TheLevelShownForAStoredValue) {
  const struct {
    const char* stored;
    double level;
  } cases[] = {
      {"100%", 1.0},
      {"110%", 1.1},
      {"120%", 1.2},
      {"30%", 0.3},
      {"200%", 2.0},
      {"105.5%", 1.055},
      {"090%", 0.9},
      // Beyond the keys' range: the nearest bound.
      {"250%", 2.0},
      {"20%", 0.3},
      {"0%", 0.3},
      {"99999999999%", 2.0},
      // Not a percentage: the natural size.
      {"", 1.0},
      {"%", 1.0},
      {"110", 1.0},
      {"1.5", 1.0},
      {"-110%", 1.0},
      {" 110%", 1.0},
      {"110 %", 1.0},
      {"110%%", 1.0},
      {"11O%", 1.0},
      {"110.%", 1.0},
      {".5%", 1.0},
      {"1e2%", 1.0},
      {"normal", 1.0},
  };
  // Compared with a small tolerance, since a factor such as 1.055 from "105.5%" has no exact
  // binary form and may differ in its last bits by how it is computed.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(page_zoom_level(c.stored), c.level) << c.stored;
}

}  // namespace
}  // namespace hv::shell
