/*
 * Decodes a record of two fields and checks which documents are accepted and which message the
 * others give. read_pair() wraps read_record() in decode(), with one callback per field that
 * stores into the Pair being built. The tests run from a table in which an empty error text means
 * success, and the Forms value of each case decides whether an array may stand for the object.
 */
#include "base/json/record.h"

#include <gtest/gtest.h>

#include <string>

namespace hv::json {
namespace {

struct Pair {
  std::string name;
  // Starts out false, so a decode that skipped the field would fail the check for true.
  bool flag = false;
};

// Reads {"name": string, "flag": boolean} (or [name, flag] when `forms` allows).
Result<Pair> read_pair(std::string_view text, Forms forms) {
  return decode<Pair>(text, [forms](Reader& reader, Pair& pair) {
    // The name given here appears in the messages as what was expected. The order of the list
    // matters for arrays, where the first element goes to `name` and the second to `flag`.
    read_record(reader, "struct Pair",
                {{"name", [&](Reader& r) { pair.name = r.read_string(); }},
                 {"flag", [&](Reader& r) { pair.flag = r.read_bool(); }}},
                forms);
  });
}

struct Case {
  std::string text;
  Forms forms;
  std::string error;  // empty: decodes to {"a", true}
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.text; }
};

class RecordTest : public testing::TestWithParam<Case> {};

TEST_P(RecordTest, FollowsTheStrictRecordRules) {
  auto pair = read_pair(GetParam().text, GetParam().forms);
  if (GetParam().error.empty()) {
    // Stops the test on failure, because the lines below read the value.
    ASSERT_TRUE(pair.ok()) << pair.error().message;
    EXPECT_EQ(pair->name, "a");
    EXPECT_TRUE(pair->flag);
  } else {
    ASSERT_FALSE(pair.ok());
    EXPECT_EQ(pair.error().message, GetParam().error);
  }
}

// Fields may come in either order. Unknown ones are skipped, including "Name" with a capital, but
// their content must still be valid JSON. A repeated field is reported at the end of its second
// key, column 18. A missing one is reported at the closing brace, column 13 for {"flag":true}, and
// when both are missing the first in the list is named. Arrays need exactly two elements, and a
// wrong count is reported at the closing bracket.
INSTANTIATE_TEST_SUITE_P(
    Forms, RecordTest,
    testing::Values(
        Case{R"({"name":"a","flag":true})", Forms::Object, ""},
        Case{R"({"flag":true,"name":"a"})", Forms::Object, ""},
        Case{R"({"x":{"deep":[1,{"y":null}]},"name":"a","flag":true,"Name":5})", Forms::Object, ""},
        Case{R"({"x":[1,],"name":"a","flag":true})", Forms::Object, "trailing comma at line 1 column 9"},
        Case{R"({"name":"a","name":"b","flag":true})", Forms::Object,
             "duplicate field `name` at line 1 column 18"},
        Case{R"({"flag":true})", Forms::Object, "missing field `name` at line 1 column 13"},
        Case{R"({})", Forms::Object, "missing field `name` at line 1 column 2"},
        Case{R"({"name":1,"flag":true})", Forms::Object,
             "invalid type: integer `1`, expected a string at line 1 column 9"},
        Case{R"(["a",true])", Forms::Object,
             "invalid type: sequence, expected struct Pair at line 1 column 1"},
        Case{R"("a")", Forms::Object, "invalid type: string \"a\", expected struct Pair at line 1 column 3"},
        Case{R"(["a",true])", Forms::ObjectOrArray, ""},
        Case{R"({"name":"a","flag":true})", Forms::ObjectOrArray, ""},
        Case{R"(["a"])", Forms::ObjectOrArray,
             "invalid length 1, expected struct Pair with 2 elements at line 1 column 5"},
        Case{R"(["a",true,3])", Forms::ObjectOrArray,
             "invalid length 3, expected struct Pair with 2 elements at line 1 column 12"},
        Case{R"([true,"a"])", Forms::ObjectOrArray,
             "invalid type: boolean `true`, expected a string at line 1 column 5"},
        Case{R"(null)", Forms::ObjectOrArray, "invalid type: null, expected struct Pair at line 1 column 4"},
        Case{"{\"name\":\"a\",\"flag\":true}\n", Forms::Object, ""},
        Case{R"({"name":"a","flag":true}{})", Forms::Object, "trailing characters at line 1 column 25"}));

}  // namespace
}  // namespace hv::json
