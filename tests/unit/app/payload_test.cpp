/*
 * Checks how the JSON arguments of the two download commands are decoded into records, and the
 * exact error text for input that doesn't fit. Each command has a parameterized suite that shares
 * one case type: a case holds the raw text and either an expected error or none, meaning that it
 * must decode to one fixed record. Separate tests cover an empty and a large byte array, and the
 * length of messages about huge input.
 */
#include "app/payload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hv {
namespace {

// Both suites use this type. An empty error marks success, so a failure with an empty message
// can't be expressed as a case.
struct Case {
  std::string args;
  std::string error;  // empty: decodes to the expected record
  // Makes GoogleTest name a failing case by its JSON text.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.args; }
};

class DownloadFileArgsTest : public testing::TestWithParam<Case> {};

TEST_P(DownloadFileArgsTest, DecodesParamsOrAnswersWithTheArgumentError) {
  auto params = decode_download_file_args("download_file", GetParam().args);
  if (GetParam().error.empty()) {
    // The assertion must come first: it ends the test on failure, before params is dereferenced,
    // and prints the decoder's own message.
    ASSERT_TRUE(params.ok()) << params.error().message;
    EXPECT_EQ(params->url, "http://127.0.0.1:8081/a b.pdf");
    EXPECT_EQ(params->filename, "a b.pdf");
  } else {
    ASSERT_FALSE(params.ok());
    EXPECT_EQ(params.error().message, GetParam().error);
  }
}

// Columns count from 1 and point at the last character read. In {"params":{"url":5 the digit is
// character 18, hence column 18. A missing field is reported at the closing brace, a duplicate key
// at the end of its second occurrence (column 28), and trailing text at its first character
// (column 39). An array is accepted only as the value of params; as the whole input it counts as
// having no params key.
INSTANTIATE_TEST_SUITE_P(
    Args, DownloadFileArgsTest,
    testing::Values(
        Case{R"({"params":{"url":"http://127.0.0.1:8081/a b.pdf","filename":"a b.pdf"}})", ""},
        Case{R"({"params":{"filename":"a b.pdf","url":"http://127.0.0.1:8081/a b.pdf"}})", ""},
        Case{R"({"params":["http://127.0.0.1:8081/a b.pdf","a b.pdf"]})", ""},
        Case{R"({"before":[1,{"x":null}],"params":{"extra":true,"url":"http://127.0.0.1:8081/a b.pdf",)"
             R"("filename":"a\u0020b.pdf"},"after":"x"})",
             ""},
        Case{R"({})",
             "invalid args `params` for command `download_file`: command download_file missing required key "
             "params"},
        Case{R"({"Params":{"url":"u","filename":"f"}})",
             "invalid args `params` for command `download_file`: command download_file missing required key "
             "params"},
        Case{R"(["http://127.0.0.1:8081/a b.pdf","a b.pdf"])",
             "invalid args `params` for command `download_file`: command download_file missing required key "
             "params"},
        Case{R"(null)",
             "invalid args `params` for command `download_file`: command download_file missing required key "
             "params"},
        Case{R"({"params":{"url":5,"filename":"a"}})",
             "invalid args `params` for command `download_file`: invalid type: integer `5`, expected a "
             "string at "
             "line 1 column 18"},
        Case{R"({"params":{"url":"u"}})",
             "invalid args `params` for command `download_file`: missing field `filename` at line 1 column "
             "21"},
        Case{R"({"params":["u","f","g"]})",
             "invalid args `params` for command `download_file`: invalid length 3, expected struct "
             "DownloadFileParams with 2 elements at line 1 column 23"},
        Case{R"({"params":["u"]})",
             "invalid args `params` for command `download_file`: invalid length 1, expected struct "
             "DownloadFileParams with 2 elements at line 1 column 15"},
        Case{R"({"params":"u"})",
             "invalid args `params` for command `download_file`: invalid type: string \"u\", expected struct "
             "DownloadFileParams at line 1 column 13"},
        Case{R"({"params":["u","f"],"params":["u","f"]})",
             "invalid args `params` for command `download_file`: duplicate field `params` at line 1 column "
             "28"},
        Case{R"({"params":{"url":"u","filename":"f"}} x)",
             "invalid args `params` for command `download_file`: trailing characters at line 1 column 39"}));

class BinaryDownloadArgsTest : public testing::TestWithParam<Case> {};

TEST_P(BinaryDownloadArgsTest, DecodesParamsOrAnswersWithTheArgumentError) {
  auto params = decode_binary_download_args("download_file_by_binary", GetParam().args);
  if (GetParam().error.empty()) {
    ASSERT_TRUE(params.ok()) << params.error().message;
    EXPECT_EQ(params->filename, "x.bin");
    // The values 0, 127 and 255 cover both ends of the byte range and the largest signed byte.
    EXPECT_EQ(params->binary, (std::vector<std::uint8_t>{0, 127, 255}));
  } else {
    ASSERT_FALSE(params.ok());
    EXPECT_EQ(params.error().message, GetParam().error);
  }
}

// Elements must be integers from 0 to 255. For [0,127,256] the error points at column 49, the last
// digit of 256, and -1 is refused rather than wrapped to 255. A fraction is an error of type and
// not of value, and a string is not taken as encoded bytes.
INSTANTIATE_TEST_SUITE_P(
    Args, BinaryDownloadArgsTest,
    testing::Values(
        Case{R"({"params":{"filename":"x.bin","binary":[0,127,255]}})", ""},
        Case{R"({"params":{"binary":[0, 127, 255],"filename":"x.bin","size":3}})", ""},
        Case{R"({"params":["x.bin",[0,127,255]]})", ""},
        Case{R"({"params":{"filename":"x.bin","binary":[0,127,256]}})",
             "invalid args `params` for command `download_file_by_binary`: invalid value: integer `256`, "
             "expected u8 "
             "at line 1 column 49"},
        Case{R"({"params":{"filename":"x.bin","binary":[0,-1,255]}})",
             "invalid args `params` for command `download_file_by_binary`: invalid value: integer `-1`, "
             "expected u8 "
             "at line 1 column 44"},
        Case{R"({"params":{"filename":"x.bin","binary":[0,1.5,255]}})",
             "invalid args `params` for command `download_file_by_binary`: invalid type: floating point "
             "`1.5`, "
             "expected u8 at line 1 column 45"},
        Case{R"({"params":{"filename":"x.bin","binary":"AAEC"}})",
             "invalid args `params` for command `download_file_by_binary`: invalid type: string \"AAEC\", "
             "expected "
             "a sequence at line 1 column 45"},
        Case{R"({"params":["x.bin",[0,127,255],1]})",
             "invalid args `params` for command `download_file_by_binary`: invalid length 3, expected struct "
             "BinaryDownloadParams with 2 elements at line 1 column 33"},
        Case{R"({"params":{"binary":[]}})",
             "invalid args `params` for command `download_file_by_binary`: missing field `filename` at line "
             "1 column "
             "23"},
        Case{R"(7)",
             "invalid args `params` for command `download_file_by_binary`: command download_file_by_binary "
             "missing required key params"}));

// An empty array is a valid download of no bytes and must not be mistaken for a missing field. The
// parameterized suite runs as Args/BinaryDownloadArgsTest, so this plain test can use the same
// name.
TEST(BinaryDownloadArgsTest, AcceptsAnEmptyByteArray) {
  auto params =
      decode_binary_download_args("download_file_by_binary", R"({"params":{"filename":"e","binary":[]}})");
  ASSERT_TRUE(params.ok());
  EXPECT_TRUE(params->binary.empty());
}

TEST(BinaryDownloadArgsTest, DecodesALargeByteArrayWhole) {
  std::vector<std::uint8_t> bytes(1 << 20);
  std::string args = R"({"params":{"filename":"big","binary":[)";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // 7919 is odd, so any 256 consecutive elements contain every byte value once (0, 239, 222 and
    // so on). A lost, repeated or swapped element would therefore show up in the comparison.
    bytes[i] = static_cast<std::uint8_t>((i * 7919) % 256);
    // The comma goes before each element except the first, since JSON allows none after the last.
    if (i > 0) args += ',';
    args += std::to_string(bytes[i]);
  }
  args += "]}}";
  auto params = decode_binary_download_args("download_file_by_binary", args);
  ASSERT_TRUE(params.ok()) << params.error().message;
  EXPECT_EQ(params->binary, bytes);
}

// A huge bad input is quoted by a short prefix only.
TEST(ArgsErrorTest, QuotesAShortPrefixOfAHugeInput) {
  const std::string huge(1 << 20, '7');
  // The huge text appears as a string, an integer element, a floating point element, the value of
  // params and the value of filename, so that each of these forms of quoting is cut short.
  const std::string inputs[] = {
      R"({"params": ")" + huge + R"("})",
      R"({"params": {"filename": "a", "binary": [)" + huge + "]}}",
      R"({"params": {"filename": "a", "binary": [)" + huge + ".5]}}",
      R"({"params": )" + huge + "}",
      R"({"params": {"filename": )" + huge + R"(, "binary": []}})",
  };
  for (const auto& args : inputs) {
    auto params = decode_binary_download_args("download_file_by_binary", args);
    ASSERT_FALSE(params.ok());
    // The bound is on the whole message, though each input is over a million characters long. The
    // failure output is cut as well, so that a broken limit doesn't flood the log.
    EXPECT_LT(params.error().message.size(), 300u) << params.error().message.substr(0, 300);
    // The dots right after the sevens show that the message marks the value as shortened.
    EXPECT_NE(params.error().message.find("7777..."), std::string::npos)
        << params.error().message.substr(0, 300);
  }
}

}  // namespace
}  // namespace hv
