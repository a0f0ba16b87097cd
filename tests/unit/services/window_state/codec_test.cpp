/*
 * Pins the binary format of the window state file and the strictness of its decoder. One entry
 * written out byte by byte is the reference: encode must produce it, decode must read it, and most
 * faulty inputs are made from it by changing or cutting bytes. The helpers u64 and entry put files
 * together without encode, so a mistake shared by both directions cannot hide. A fault anywhere
 * rejects the whole file, while extra bytes after the last entry are accepted.
 */
#include "services/window_state/codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "record_printer.h"

namespace hv::window_state {
namespace {

// 1 entry; label "lumo"; 800.0 x 600.0; x 100, y -20; maximized 0, visible 1,
// decorated 1, fullscreen 0.
const std::string kOneEntry(
    "\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x04\x00\x00\x00\x00\x00\x00\x00"
    "lumo"
    "\x00\x00\x00\x00\x00\x00\x89\x40"
    "\x00\x00\x00\x00\x00\xc0\x82\x40"
    "\x64\x00\x00\x00"
    "\xec\xff\xff\xff"
    "\x00\x01\x01\x00",
    48);
// The values spelled out in kOneEntry; y -20 is the bytes ec ff ff ff there, in little-endian
// two's complement.
const Record kOneRecord{800.0, 600.0, 100, -20, false, true, true, false};

// Eight bytes with the lowest first: u64(5) is 05 followed by seven zero bytes.
std::string u64(std::uint64_t value) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

// An entry as the file lays it out, with the record of kOneEntry.
std::string entry(const std::string& label) { return u64(label.size()) + label + kOneEntry.substr(20); }

TEST(WindowStateCodec, OneEntryIsExactlyTheseBytes) {
  EXPECT_EQ(encode({{"lumo", kOneRecord}}), kOneEntry);
  auto decoded = decode(kOneEntry);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(*decoded, (Table{{"lumo", kOneRecord}}));
}

TEST(WindowStateCodec, SeveralEntriesRoundTrip) {
  // Covers an empty label, labels of multi-byte characters, negative and very large sizes, and
  // both ends of the 32-bit coordinates.
  Table table{
      {"lumo", kOneRecord},
      {"", Record{}},
      {"fenêtre 窗口 🪟", Record{1.5, 1e300, INT32_MIN, INT32_MAX, true, false, false, true}},
      {"settings", Record{-0.25, 0.0, -1, 0, true, true, true, true}},
  };
  auto decoded = decode(encode(table));
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(*decoded, table);
}

TEST(WindowStateCodec, EmptyTableIsACountOfZero) {
  EXPECT_EQ(encode({}), u64(0));
  auto decoded = decode(u64(0));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->empty());
}

TEST(WindowStateCodec, BytesAfterTheLastEntryAreIgnored) {
  // Decoding stops once the counted entries are read, so what follows is not looked at.
  auto decoded = decode(kOneEntry + "trailing\x02\xff");
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(*decoded, (Table{{"lumo", kOneRecord}}));
}

TEST(WindowStateCodec, LaterDuplicateWins) {
  auto later = entry("lumo");
  // The four flags end an entry, so maximized is the fourth byte from the end.
  later[later.size() - 4] = '\x01';  // maximized
  auto decoded = decode(u64(2) + entry("lumo") + later);
  ASSERT_TRUE(decoded) << decoded.error().message;
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_TRUE(decoded->at("lumo").maximized);
}

TEST(WindowStateCodec, EveryTruncationIsInvalid) {
  // Runs from 0 to 47 bytes, so an empty file is invalid too, unlike a count of zero.
  for (std::size_t length = 0; length < kOneEntry.size(); ++length) {
    EXPECT_FALSE(decode(kOneEntry.substr(0, length))) << "cut to " << length << " bytes";
  }
}

struct InvalidCase {
  std::string name;
  std::string bytes;
};

// GoogleTest uses this to show the case by name and not as a dump of its bytes.
void PrintTo(const InvalidCase& test, std::ostream* out) { *out << test.name; }

class WindowStateCodecInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(WindowStateCodecInvalid, WholeFileIsRejected) {
  auto decoded = decode(GetParam().bytes);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().message.find("invalid window state"), std::string::npos);
}

// Works on its own copy, so kOneEntry stays intact for other cases. The offset must lie within the
// bytes.
std::string with_byte(std::string bytes, std::size_t offset, char value) {
  bytes[offset] = value;
  return bytes;
}

// Offsets 44 to 47 are the flags of the 48-byte file. An entry labelled "x" has 8 + 1 + 16 + 8 =
// 33 bytes before its flags, hence offset 33. The huge counts and lengths must fail against the
// data that is left, without overflowing a sum or reserving memory for them.
INSTANTIATE_TEST_SUITE_P(
    Faults, WindowStateCodecInvalid,
    ::testing::Values(InvalidCase{"maximized_is_2", with_byte(kOneEntry, 44, '\x02')},
                      InvalidCase{"visible_is_2", with_byte(kOneEntry, 45, '\x02')},
                      InvalidCase{"decorated_is_ff", with_byte(kOneEntry, 46, '\xff')},
                      InvalidCase{"fullscreen_is_2", with_byte(kOneEntry, 47, '\x02')},
                      InvalidCase{"stray_continuation_byte", u64(1) + entry("lu\x80o")},
                      InvalidCase{"overlong_nul", u64(1) + entry("\xc0\x80")},
                      InvalidCase{"surrogate", u64(1) + entry("\xed\xa0\x80")},
                      InvalidCase{"above_u10ffff", u64(1) + entry("\xf4\x90\x80\x80")},
                      InvalidCase{"cut_sequence", u64(1) + entry("lumo\xe2\x82")},
                      InvalidCase{"count_past_the_data", u64(2) + entry("lumo")},
                      InvalidCase{"huge_count", u64(UINT64_MAX) + entry("lumo")},
                      InvalidCase{"label_length_past_the_data", u64(1) + u64(5) + "lumo"},
                      InvalidCase{"huge_label_length", u64(1) + u64(UINT64_MAX) + kOneEntry.substr(20)},
                      InvalidCase{"bad_second_entry",
                                  u64(2) + entry("lumo") + with_byte(entry("x"), 33, '\x02')}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace hv::window_state
