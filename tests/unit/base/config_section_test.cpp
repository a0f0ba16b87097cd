/*
 * Packs named files into a section of fixed size and unpacks them again, checking that names,
 * contents and order survive. A good section is then damaged one field at a time, so that each
 * check made while unpacking answers with its own message. Failures come back as errors in the
 * returned value.
 */
#include "base/config_section.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace hv::config_section {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Writes the value low byte first, so 65 becomes the bytes 65, 0, 0, 0. The section must already
// hold all four bytes.
void set_u32(std::string& section, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) section[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(ConfigSection, WhatIsPackedUnpacksInItsOrder) {
  // The last content begins with a zero byte, so its length of 5 is given; without it the string
  // would be empty.
  const Files files = {
      {"lumo.json", "{}"}, {"empty", ""}, {"window_icon/16.png", std::string("\0\x89PNG", 5)}};
  auto section = pack(files, 1024);
  ASSERT_TRUE(section) << section.error().message;
  EXPECT_EQ(section->size(), 1024u);
  auto entries = unpack(*section);
  ASSERT_TRUE(entries) << entries.error().message;
  ASSERT_EQ(entries->size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ((*entries)[i].first, files[i].first);
    EXPECT_EQ((*entries)[i].second, files[i].second);
  }
}

TEST(ConfigSection, FilesLargerThanTheSectionAreRefusedWithTheirSize) {
  // The name takes 8 bytes and the content 100; the other 40 of the 148 are the format's own.
  auto section = pack(Files{{"icon.png", std::string(100, 'x')}}, 64);
  ASSERT_FALSE(section);
  EXPECT_EQ(section.error().message, "the configuration takes 148 bytes; the program file has room for 64");
}

TEST(ConfigSection, ADamagedSectionSaysWhatIsWrong) {
  const auto good = pack(Files{{"a", "bc"}}, 64).value();
  const struct {
    std::size_t at;
    std::uint32_t value;
    const char* message;
  } cases[] = {
      {0, 0, "it does not begin with the configuration's header"},
      {16, 2, "its format is 2, not 1"},
      {20, 65, "its header gives sizes that do not fit the section"},
      {24, 40, "its header gives sizes that do not fit the section"},
      {28, 2, "entry 1 is cut short"},
      {32, 9, "entry 0 is cut short"},
      {28, 0, "it holds bytes after its last entry"},
  };
  for (const auto& c : cases) {
    // A fresh copy keeps one field wrong at a time. At offset 28, a 2 asks for an entry that is
    // not there and a 0 leaves the first entry's bytes unclaimed.
    auto section = good;
    set_u32(section, c.at, c.value);
    auto entries = unpack(section);
    ASSERT_FALSE(entries) << c.at;
    EXPECT_EQ(entries.error().message, c.message) << c.at;
  }
  EXPECT_FALSE(unpack(good.substr(0, 20)));
}

}  // namespace
}  // namespace hv::config_section
