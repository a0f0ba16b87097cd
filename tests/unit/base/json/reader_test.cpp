/*
 * Runs the reader over short documents and compares the decoded values and the exact error text,
 * position included. Most tests are tables of cases that go through error_of(), which hands one
 * Reader to a callback, then demands the end of the document and returns the message, or an empty
 * string on success. The callback decides what is tested: skipping a value checks syntax, a typed
 * read checks the kind of value, and a read into a byte vector checks the array path. A separate
 * test walks an array element by element to check the decoded values.
 */
#include "base/json/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace hv::json {
namespace {

// The error of reading all of `text` with `read`, or "" when it reads cleanly.
std::string error_of(std::string_view text, const std::function<void(Reader&)>& read) {
  Reader reader(text);
  read(reader);
  // Called even when the read has failed. The expected messages depend on the first error being
  // kept: "[1,]" must still report the trailing comma afterwards.
  reader.end_document();
  return reader.failed() ? reader.error()->message : "";
}

// Skipping expects no particular type, so an error from here concerns syntax, nesting depth or
// text after the value.
std::string skip_error(std::string_view text) {
  return error_of(text, [](Reader& reader) { reader.skip_value(); });
}

struct Case {
  std::string text;
  std::string error;
  // GoogleTest finds this by argument lookup and uses it to show the document in a failed case
  // instead of the bytes of the struct.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.text; }
};

class SyntaxTest : public testing::TestWithParam<Case> {};

TEST_P(SyntaxTest, ReportsTheFirstErrorWithItsLineAndColumn) {
  EXPECT_EQ(skip_error(GetParam().text), GetParam().error) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SyntaxTest,
    testing::Values(
        Case{"{\"a\":[1,-2.5e+3,true,false,null,\"x\\n\\u00e9\"],\"b\":{}}", ""}, Case{" \t\r\n[]\n", ""},
        Case{"", "EOF while parsing a value at line 1 column 0"},
        Case{"   ", "EOF while parsing a value at line 1 column 3"},
        Case{"{", "EOF while parsing an object at line 1 column 1"},
        Case{"{\n", "EOF while parsing an object at line 2 column 0"},
        Case{"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        Case{"[1", "EOF while parsing a list at line 1 column 2"},
        Case{"[1,]", "trailing comma at line 1 column 4"},
        Case{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        Case{"{,}", "key must be a string at line 1 column 2"},
        Case{"{1:2}", "key must be a string at line 1 column 2"},
        Case{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        Case{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        Case{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        Case{"[,1]", "expected value at line 1 column 2"},
        Case{"[\n  1,\n  x]", "expected value at line 3 column 3"},
        Case{"tru", "EOF while parsing a value at line 1 column 3"},
        Case{"trux", "expected ident at line 1 column 4"}, Case{"nulL", "expected ident at line 1 column 4"},
        Case{"01", "invalid number at line 1 column 2"},
        Case{"-", "EOF while parsing a value at line 1 column 1"},
        Case{"-a", "invalid number at line 1 column 2"},
        Case{"1.", "EOF while parsing a value at line 1 column 2"},
        Case{"1.e5", "invalid number at line 1 column 3"},
        Case{"1e+", "EOF while parsing a value at line 1 column 3"},
        Case{"+1", "expected value at line 1 column 1"}, Case{".5", "expected value at line 1 column 1"},
        Case{"\"abc", "EOF while parsing a string at line 1 column 4"},
        Case{"\"a\\x\"", "invalid escape at line 1 column 4"},
        Case{"\"\\u12G4\"", "invalid escape at line 1 column 6"}, Case{"\"\\ud83d\\ude00\"", ""},
        Case{"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        Case{"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        Case{"\"\\uDC00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
        Case{"\"a\tb\"",
             "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        Case{"\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", ""},
        Case{"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        Case{"\"\xc3\"", "invalid unicode code point at line 1 column 3"},
        Case{"\"\xe0\x80\x80\"", "invalid unicode code point at line 1 column 3"},
        Case{"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 3"},
        Case{"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 3"},
        Case{"1 2", "trailing characters at line 1 column 3"},
        Case{"{}\n{}", "trailing characters at line 2 column 1"},
        Case{std::string(128, '[') + std::string(128, ']'), ""},
        Case{std::string(129, '['), "recursion limit exceeded at line 1 column 129"}));

// next_element() has to come before each read. It moves past the comma and returns false at the
// closing bracket.
TEST(ReaderTest, DecodesStringsAndNumbers) {
  Reader reader("[\"a\\\"b\\u00e9\\ud83d\\ude00\\/\", \"plain\", 1200, 1200.0, -2.5e-3, true, false]");
  ASSERT_TRUE(reader.begin_array("a sequence"));
  ASSERT_TRUE(reader.next_element());
  EXPECT_EQ(reader.read_string(), "a\"b\xc3\xa9\xf0\x9f\x98\x80/");
  ASSERT_TRUE(reader.next_element());
  EXPECT_EQ(reader.read_string(), "plain");
  ASSERT_TRUE(reader.next_element());
  // A number written without a fraction is accepted as a double and equals the 1200.0 that follows
  // it.
  EXPECT_EQ(reader.read_f64(), 1200.0);
  ASSERT_TRUE(reader.next_element());
  EXPECT_EQ(reader.read_f64(), 1200.0);
  ASSERT_TRUE(reader.next_element());
  EXPECT_EQ(reader.read_f64(), -2.5e-3);
  ASSERT_TRUE(reader.next_element());
  EXPECT_TRUE(reader.read_bool());
  ASSERT_TRUE(reader.next_element());
  EXPECT_FALSE(reader.read_bool());
  // This call also consumes the closing bracket; otherwise end_document() would find trailing
  // characters and the last check would fail.
  EXPECT_FALSE(reader.next_element());
  reader.end_document();
  EXPECT_FALSE(reader.failed());
}

// Pairs a document with the typed read to try on it, so that one table can cover several target
// types.
struct TypedCase {
  std::string text;
  std::function<void(Reader&)> read;
  std::string error;
  friend void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.text; }
};

class TypeTest : public testing::TestWithParam<TypedCase> {};

TEST_P(TypeTest, NamesWhatWasFoundAndWhatWasExpected) {
  EXPECT_EQ(error_of(GetParam().text, GetParam().read), GetParam().error);
}

// These wrappers throw the value away, since the table looks at the error alone. As plain
// functions they convert to the std::function in TypedCase.
void read_string(Reader& reader) { (void)reader.read_string(); }
void read_bool(Reader& reader) { (void)reader.read_bool(); }
void read_f64(Reader& reader) { (void)reader.read_f64(); }

// A mismatched scalar is reported at its last byte, so " -12" gives column 4, but an array or
// object at its opening bracket. Numbers are quoted as they were written, 1.5e3 and not 1500.
// 1e400 has the right type but exceeds the range of a double. In the last case the bad escape is
// reported rather than the mismatch, because the string is read before its type is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, TypeTest,
    testing::Values(
        TypedCase{"5", read_string, "invalid type: integer `5`, expected a string at line 1 column 1"},
        TypedCase{" -12", read_string, "invalid type: integer `-12`, expected a string at line 1 column 4"},
        TypedCase{"1.5e3", read_string,
                  "invalid type: floating point `1.5e3`, expected a string at line 1 column 5"},
        TypedCase{"\"yes\"", read_bool,
                  "invalid type: string \"yes\", expected a boolean at line 1 column 5"},
        TypedCase{"true", read_string, "invalid type: boolean `true`, expected a string at line 1 column 4"},
        TypedCase{"null", read_f64, "invalid type: null, expected f64 at line 1 column 4"},
        TypedCase{"[1]", read_f64, "invalid type: sequence, expected f64 at line 1 column 1"},
        TypedCase{"{}", read_bool, "invalid type: map, expected a boolean at line 1 column 1"},
        TypedCase{"1e400", read_f64, "number out of range at line 1 column 5"},
        TypedCase{"\"\\q\"", read_bool, "invalid escape at line 1 column 3"}));

// Returns the bytes and sets `error`, which is empty on success. Callers must look at `error`
// first, as the bytes of a failed read are not checked by these tests.
std::vector<std::uint8_t> bytes_of(std::string_view text, std::string& error) {
  std::vector<std::uint8_t> bytes;
  error = error_of(text, [&](Reader& reader) { reader.read_bytes(bytes); });
  return bytes;
}

struct BytesCase {
  std::string text;
  std::vector<std::uint8_t> bytes;
  std::string error;
  friend void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.text; }
};

class BytesTest : public testing::TestWithParam<BytesCase> {};

TEST_P(BytesTest, TakesIntegersFrom0To255Only) {
  std::string error;
  auto bytes = bytes_of(GetParam().text, error);
  EXPECT_EQ(error, GetParam().error);
  // The bytes are compared only after a clean read, which is why the failing cases can leave their
  // list empty.
  if (error.empty()) {
    EXPECT_EQ(bytes, GetParam().bytes);
  }
}

// The form of the number counts as well as its value: 1e2 equals 100 but is refused as floating
// point, while -0 is taken as 0. An integer too long for a machine word is quoted digit by digit
// in the error. Blanks and newlines may stand on either side of a comma.
INSTANTIATE_TEST_SUITE_P(
    Arrays, BytesTest,
    testing::Values(
        BytesCase{"[]", {}, ""}, BytesCase{"[0,1,9,10,99,100,255]", {0, 1, 9, 10, 99, 100, 255}, ""},
        BytesCase{"[ 7 ,\n 8 ,9 ]", {7, 8, 9}, ""}, BytesCase{"[-0]", {0}, ""},
        BytesCase{"[256]", {}, "invalid value: integer `256`, expected u8 at line 1 column 4"},
        BytesCase{"[1,-1]", {}, "invalid value: integer `-1`, expected u8 at line 1 column 5"},
        BytesCase{"[1.5]", {}, "invalid type: floating point `1.5`, expected u8 at line 1 column 4"},
        BytesCase{"[1e2]", {}, "invalid type: floating point `1e2`, expected u8 at line 1 column 4"},
        BytesCase{"[100000000000000000000000]",
                  {},
                  "invalid value: integer `100000000000000000000000`, expected u8 at line 1 column 25"},
        BytesCase{"[\"1\"]", {}, "invalid type: string \"1\", expected u8 at line 1 column 4"},
        BytesCase{"[01]", {}, "invalid number at line 1 column 3"},
        BytesCase{"[1,]", {}, "trailing comma at line 1 column 4"},
        BytesCase{"[1 2]", {}, "expected `,` or `]` at line 1 column 4"},
        BytesCase{"[1", {}, "EOF while parsing a list at line 1 column 2"},
        BytesCase{"[1,", {}, "EOF while parsing a list at line 1 column 3"},
        BytesCase{"5", {}, "invalid type: integer `5`, expected a sequence at line 1 column 1"}));

// The fast loop and the general path must agree on every byte value and on
// any spacing between the elements.
TEST(ReaderTest, ReadsEveryByteValueWithAnySpacing) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(7);
  const char* const blanks[] = {"", "", "", " ", "\n", " \t\r\n "};
  std::vector<std::uint8_t> expected(5000);
  std::string text = "[";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The first 256 elements run through 0 to 255 in order, so no value is left to chance. The
    // remaining 4744 are random and give long runs of mixed widths and spacing.
    expected[i] = static_cast<std::uint8_t>(i < 256 ? i : random() % 256);
    if (i > 0) text += std::string(blanks[random() % 6]) + ",";
    text += blanks[random() % 6] + std::to_string(expected[i]) + blanks[random() % 6];
  }
  text += "]";
  std::string error;
  // bytes_of() fills `error`, so this check has to stand before the one that reads it.
  EXPECT_EQ(bytes_of(text, error), expected);
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace hv::json
