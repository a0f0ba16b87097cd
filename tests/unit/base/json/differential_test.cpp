// The reader accepts exactly the documents that nlohmann/json accepts, on
// hand-picked documents and on random documents with single-byte damage.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "base/json/reader.h"

namespace hv::json {
namespace {

// skip_value() reads a single value, so end_document() is needed to refuse what follows it, as in
// "[1]x". Failure is checked once at the end, which relies on an earlier error outlasting the
// later call.
bool reader_accepts(std::string_view text) {
  Reader reader(text);
  reader.skip_value();
  reader.end_document();
  return !reader.failed();
}

void expect_agreement(const std::string& text) {
  EXPECT_EQ(reader_accepts(text), nlohmann::json::accept(text)) << "document: " << text;
}

// No expected results are listed, because the library decides each case. The documents sit at the
// edges of the grammar: number forms, stray commas, lone surrogates, malformed UTF-8, and blanks
// such as \f that JSON does not allow.
TEST(DifferentialTest, AgreesOnHandPickedDocuments) {
  const char* const documents[] = {
      "0",
      "-0",
      "-0.0e-0",
      "1E+2",
      "1e",
      "01",
      "-",
      "2.",
      ".2",
      "0x1",
      "1_000",
      "Infinity",
      "NaN",
      "true",
      "True",
      "nul",
      "null ",
      " [ ] ",
      "[1,]",
      "[,]",
      "{\"a\":1,}",
      "{\"a\"}",
      "{a:1}",
      "{'a':1}",
      "\"\\u0000\"",
      "\"\\ud800\"",
      "\"\\udc00\\ud800\"",
      "\"\\ud83d\\ude00\"",
      "\"\\U0041\"",
      "\"\x7f\"",
      "\"\xc0\xaf\"",
      "\"\xf5\x80\x80\x80\"",
      "\"\xe2\x82\"",
      "\"tab\there\"",
      "\"\\/\"",
      "[1]x",
      "[1] [2]",
      "{}{}",
      "\"\"",
      "[\"\\\"\"]",
      "{\"\":\"\"}",
      "\f1",
      "\v1",
      "1\n",
      "[1\r,\t2]",
      "/*c*/1",
      "[1]//c",
      "-01",
      "1.0e+",
      "[[[[]]]]",
      "{\"a\":{\"b\":{\"c\":[{}]}}}",
      "\"\\",
  };
  for (const char* document : documents) expect_agreement(document);
}

// Writes a random well-formed value with random blanks between its tokens.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // value() writes the blanks before itself, so only those after the last token are added here.
  std::string document() {
    std::string out;
    value(out, 0);
    blanks(out);
    return out;
  }

  // The test draws its damage from the same engine, so one seed reproduces the whole run. An extra
  // draw anywhere changes the documents that follow.
  std::mt19937& random() { return random_; }

 private:
  void blanks(std::string& out) {
    // Three of the seven entries are empty, so that tokens often touch. The argument of pick() has
    // to match the length of this table.
    static const char* const choices[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
    out += choices[pick(7)];
  }

  // Taking the remainder keeps the sequence the same on every standard library, which
  // std::uniform_int_distribution does not promise. n must not be zero.
  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

  void value(std::string& out, int depth) {
    blanks(out);
    static const char* const scalars[] = {
        "0",
        "-1",
        "12.5",
        "3e7",
        "-0.25E-2",
        "true",
        "false",
        "null",
        "\"\"",
        "\"text\"",
        "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
        "\"\\u00e9\\uD83D\\uDE00\"",
        "\"\xc3\xa9\xe2\x82\xac\"",
    };
    // Half the draws give a scalar, a quarter an array and a quarter an object. From depth 6 on
    // only scalars are written, which ends the recursion and keeps the nesting far below the
    // reader's limit of 128.
    switch (depth < 6 ? pick(4) : 0) {
      case 0:
      case 1: out += scalars[pick(13)]; break;
      case 2: {
        out += '[';
        unsigned count = pick(4);
        for (unsigned i = 0; i < count; ++i) {
          if (i > 0) out += ',';
          value(out, depth + 1);
        }
        blanks(out);
        out += ']';
        break;
      }
      default: {
        out += '{';
        unsigned count = pick(4);
        for (unsigned i = 0; i < count; ++i) {
          if (i > 0) out += ',';
          blanks(out);
          // Numbering the keys k0, k1, k2 keeps them distinct within an object.
          out += "\"k" + std::to_string(i) + "\"";
          blanks(out);
          out += ':';
          value(out, depth + 1);
        }
        blanks(out);
        out += '}';
      }
    }
  }

  std::mt19937 random_;
};

TEST(DifferentialTest, AgreesOnRandomDocumentsAndTheirDamagedCopies) {
  Generator generator(2026);
  // Mostly bytes that mean something in JSON, so that damage lands near the grammar's edges, plus
  // control and non-ASCII bytes that break strings.
  const std::string alphabet = "{}[],:\"\\/-+.0123456789eEtrufalsn \n\tu\x01\x7f\xc3\xa9\xed\xff";
  for (int round = 0; round < 10000; ++round) {
    auto document = generator.document();
    // Both must accept the undamaged text. Otherwise a fault in the generator would pass unnoticed
    // as two matching refusals.
    ASSERT_TRUE(reader_accepts(document)) << document;
    ASSERT_TRUE(nlohmann::json::accept(document)) << document;
    auto& random = generator.random();
    auto damaged = document;
    // The position may equal the size: an insertion then appends, while the other two kinds of
    // damage leave the text as it was.
    auto at = random() % (damaged.size() + 1);
    auto byte = alphabet[random() % alphabet.size()];
    switch (random() % 3) {
      case 0: damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
      case 1:
        if (at < damaged.size()) damaged.erase(at, 1);
        break;
      default:
        if (at < damaged.size()) damaged[at] = byte;
    }
    // A damaged copy can still be valid, for instance after a digit is inserted into a number, so
    // the two are compared and no refusal is demanded.
    expect_agreement(damaged);
  }
}

}  // namespace
}  // namespace hv::json
