/*
 * Walks the text with a single position, pos_, checking the JSON grammar as it goes. A typed read
 * starts with peek(), which skips blanks and classifies the value by its first character, then
 * runs the matching scanner. Containers are opened by begin_object or begin_array and driven by
 * next_key or next_element until these return false, with depth_ and first_ tracking where a comma
 * is due. Scanners report through fail(), and the error it records makes peek() and next_item()
 * refuse further work.
 */
#include "base/json/reader.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "base/utf8.h"

namespace hv::json {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
unsigned byte_of(char c) { return static_cast<unsigned char>(c); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Surrogates must not arrive here; scan_escape has already joined or rejected them. 0x20AC takes
// the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, unsigned code_point) {
  auto put = [&out](unsigned byte) { out.push_back(static_cast<char>(byte)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

void Reader::fail(std::string_view message, std::size_t end) {
  if (error_) return;
  // Lines count from 1; the column is that of the character before `end`,
  // counted in bytes from 1 (0 when nothing precedes it on its line).
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < std::min(end, text_.size()); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  error_ =
      Error{std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(column)};
}

// The added 1 makes the character at `offset` the one reported. At the end of the text the clamp
// falls back to the last character, so "tru" fails at column 3.
void Reader::fail_at(std::string_view message, std::size_t offset) {
  fail(message, std::min(offset + 1, text_.size()));
}

void Reader::skip_blanks() {
  while (!at_end() && is_blank(current())) ++pos_;
}

// Leaves pos_ on the value's first character, where enter() and the scanners expect it. Just that
// character is judged: "nope" counts as Null here and is rejected later by literal().
std::optional<Kind> Reader::peek() {
  if (failed()) return std::nullopt;
  skip_blanks();
  if (at_end()) {
    fail_at("EOF while parsing a value", pos_);
    return std::nullopt;
  }
  switch (current()) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Boolean;
    case 'n': return Kind::Null;
    default:
      if (current() == '-' || is_digit(current())) return Kind::Number;
      fail_at("expected value", pos_);
      return std::nullopt;
  }
}

// Expects pos_ on the opening bracket. Depth runs from 1 to max_depth inside containers, so first_
// needs max_depth + 1 bits and the 129th nested bracket is refused.
bool Reader::enter() {
  if (depth_ == max_depth) {
    fail_at("recursion limit exceeded", pos_);
    return false;
  }
  ++pos_;
  ++depth_;
  first_[static_cast<std::size_t>(depth_)] = true;
  return true;
}

bool Reader::begin_object(std::string_view expected) {
  auto kind = peek();
  if (!kind) return false;
  if (*kind != Kind::Object) {
    invalid_type(expected);
    return false;
  }
  return enter();
}

bool Reader::begin_array(std::string_view expected) {
  auto kind = peek();
  if (!kind) return false;
  if (*kind != Kind::Array) {
    invalid_type(expected);
    return false;
  }
  return enter();
}

// On true, pos_ stands on the next item's first character. For "[1,2]" the first call clears the
// first-item flag, the second consumes the comma and the third consumes the bracket and returns
// false.
bool Reader::next_item(char close, std::string_view eof_message, std::string_view separator_message) {
  if (failed()) return false;
  skip_blanks();
  if (at_end()) {
    fail_at(eof_message, pos_);
    return false;
  }
  // Tested before the flag, so an empty container is accepted. Lowering depth_ brings the parent's
  // flag back into use, already cleared when this item began.
  if (current() == close) {
    ++pos_;
    --depth_;
    return false;
  }
  const auto depth = static_cast<std::size_t>(depth_);
  if (first_[depth]) {
    first_[depth] = false;
    return true;
  }
  if (current() != ',') {
    fail_at(separator_message, pos_);
    return false;
  }
  ++pos_;
  skip_blanks();
  if (at_end()) {
    fail_at(eof_message, pos_);
    return false;
  }
  if (current() == close) {
    fail_at("trailing comma", pos_);
    return false;
  }
  return true;
}

bool Reader::next_key(Key& key) {
  if (!next_item('}', "EOF while parsing an object", "expected `,` or `}`")) return false;
  if (current() != '"') {
    fail_at("key must be a string", pos_);
    return false;
  }
  key.name = scan_string(true);
  // Taken before the blanks and colon are consumed, so passing it to fail() points at the key's
  // closing quote.
  key.end = pos_;
  if (failed()) return false;
  skip_blanks();
  if (at_end()) {
    fail_at("EOF while parsing an object", pos_);
    return false;
  }
  if (current() != ':') {
    fail_at("expected `:`", pos_);
    return false;
  }
  ++pos_;
  return true;
}

bool Reader::next_element() { return next_item(']', "EOF while parsing a list", "expected `,` or `]`"); }

// What follows the word is not examined: in "truex" the x is left for next_item or end_document to
// reject. A cut-off word reports EOF, a misspelt one its first wrong character.
bool Reader::literal(std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (pos_ + i >= text_.size()) {
      fail_at("EOF while parsing a value", text_.size());
      return false;
    }
    if (text_[pos_ + i] != word[i]) {
      fail_at("expected ident", pos_ + i);
      return false;
    }
  }
  pos_ += word.size();
  return true;
}

// Expects pos_ on a minus sign or digit. The token is returned unconverted, so the caller can tell
// 1 from 1.0 and choose its own range.
std::string_view Reader::scan_number() {
  auto start = pos_;
  auto digits = [this] {
    if (at_end()) {
      fail_at("EOF while parsing a value", pos_);
      return false;
    }
    if (!is_digit(current())) {
      fail_at("invalid number", pos_);
      return false;
    }
    while (!at_end() && is_digit(current())) ++pos_;
    return true;
  };
  if (current() == '-') ++pos_;
  // A leading zero must stand alone before any fraction or exponent: "0.5" passes, "01" fails at
  // the 1.
  if (!at_end() && current() == '0') {
    ++pos_;
    if (!at_end() && is_digit(current())) {
      fail_at("invalid number", pos_);
      return {};
    }
  } else if (!digits()) {
    return {};
  }
  if (!at_end() && current() == '.') {
    ++pos_;
    if (!digits()) return {};
  }
  if (!at_end() && (current() == 'e' || current() == 'E')) {
    ++pos_;
    if (!at_end() && (current() == '+' || current() == '-')) ++pos_;
    if (!digits()) return {};
  }
  return text_.substr(start, pos_ - start);
}

// Returns the string's text without its quotes: decoded when `decode` is set,
// else as written (escapes and all). Valid until the next string is read.
std::string_view Reader::scan_string(bool decode) {
  ++pos_;
  const auto start = pos_;
  auto run = pos_;  // start of the text not yet copied into scratch_
  bool copied = false;
  for (;;) {
    while (!at_end()) {
      auto c = byte_of(current());
      // Quote, backslash and control characters leave the fast loop; they are told apart below.
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c < 0x80) {
        ++pos_;
      } else if (!scan_utf8()) {
        return {};
      }
    }
    if (at_end()) {
      fail_at("EOF while parsing a string", pos_);
      return {};
    }
    if (current() == '"') {
      std::string_view value = text_.substr(start, pos_ - start);
      // Without decoded escapes the result is a view of the source text and nothing is copied.
      // Otherwise the tail after the last escape completes scratch_.
      if (copied) {
        scratch_.append(text_.substr(run, pos_ - run));
        value = scratch_;
      }
      ++pos_;
      return value;
    }
    if (current() != '\\') {
      fail_at("control character (\\u0000-\\u001F) found while parsing a string", pos_);
      return {};
    }
    if (decode) {
      // Cleared at the string's first escape alone, since later ones add to the same text. For
      // a\nb, "a" is copied here, scan_escape appends the newline, and "b" follows at the closing
      // quote.
      if (!copied) scratch_.clear();
      scratch_.append(text_.substr(run, pos_ - run));
      copied = true;
    }
    if (!scan_escape(decode)) return {};
    run = pos_;
  }
}

bool Reader::scan_escape(bool decode) {
  ++pos_;
  if (at_end()) {
    fail_at("EOF while parsing a string", pos_);
    return false;
  }
  char c = current();
  ++pos_;
  // Zero stands for "no simple escape" and sends `u` on to the hex digits; none of the one-letter
  // escapes yields a zero byte.
  char plain = 0;
  switch (c) {
    case '"':
    case '\\':
    case '/': plain = c; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: fail_at("invalid escape", pos_ - 1); return false;
  }
  if (plain != 0) {
    if (decode) scratch_.push_back(plain);
    return true;
  }
  auto code_point = scan_hex4();
  if (!code_point) return false;
  if (*code_point >= 0xDC00 && *code_point <= 0xDFFF) {
    fail_at("lone trailing surrogate in hex escape", pos_ - 1);
    return false;
  }
  if (*code_point >= 0xD800 && *code_point <= 0xDBFF) {
    if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
      fail_at("unexpected end of hex escape", pos_);
      return false;
    }
    pos_ += 2;
    auto low = scan_hex4();
    if (!low) return false;
    if (*low < 0xDC00 || *low > 0xDFFF) {
      fail_at("lone leading surrogate in hex escape", pos_ - 1);
      return false;
    }
    code_point = 0x10000 + ((*code_point - 0xD800) << 10) + (*low - 0xDC00);
  }
  if (decode) append_utf8(scratch_, *code_point);
  return true;
}

std::optional<unsigned> Reader::scan_hex4() {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) {
      fail_at("EOF while parsing a string", pos_);
      return std::nullopt;
    }
    auto digit = hex_value(current());
    if (digit < 0) {
      fail_at("invalid escape", pos_);
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned>(digit);
    ++pos_;
  }
  return value;
}

// One UTF-8 sequence of two to four bytes.
bool Reader::scan_utf8() {
  std::size_t bad = 0;
  const auto length = utf8_sequence_length(text_.substr(pos_), &bad);
  if (length == 0) {
    // `bad` is relative to pos_. A fault at or beyond the end of the text means the sequence was
    // cut short, which is reported as EOF rather than as a bad byte.
    if (pos_ + bad >= text_.size()) {
      fail_at("EOF while parsing a string", text_.size());
    } else {
      fail_at("invalid unicode code point", pos_ + bad);
    }
    return false;
  }
  pos_ += length;
  return true;
}

std::string Reader::read_string() {
  auto kind = peek();
  if (!kind) return {};
  if (*kind != Kind::String) {
    invalid_type("a string");
    return {};
  }
  return std::string(scan_string(true));
}

// False is also the result on failure, so callers must consult failed() to tell the two apart.
bool Reader::read_bool() {
  auto kind = peek();
  if (!kind) return false;
  if (*kind != Kind::Boolean) {
    invalid_type("a boolean");
    return false;
  }
  if (current() == 't') return literal("true");
  literal("false");
  return false;
}

double Reader::read_f64() {
  auto kind = peek();
  if (!kind) return 0;
  if (*kind != Kind::Number) {
    invalid_type("f64");
    return 0;
  }
  auto token = scan_number();
  if (failed()) return 0;
  double value = 0;
  // from_chars, unlike strtod, ignores the locale that the toolkit sets.
  if (std::from_chars(token.data(), token.data() + token.size(), value).ec != std::errc{}) {
    // Reached for a number such as 1e400, which no double can hold. pos_ is already past the
    // token, so the error names its last character.
    fail("number out of range", pos_);
    return 0;
  }
  return value;
}

void Reader::read_bytes(std::vector<std::uint8_t>& out) {
  if (!begin_array("a sequence")) return;
  out.clear();
  // Every element takes at least two bytes of text ("0,"), which bounds the
  // count: reserving that once spares the copies of repeated growth, and the
  // part never written is never touched, so the system does not back it.
  constexpr std::size_t most_reserved = std::size_t{1} << 30;
  // With "[0,1]" four bytes remain after the bracket, so room for three is reserved. The cap
  // limits this reservation, not the array's length.
  out.reserve(std::min((text_.size() - pos_) / 2 + 1, most_reserved));
  // The fast loop takes what it can; next_element and read_byte then deal with the one item that
  // stopped it, and the fast loop resumes. With a blank after every comma, most elements take the
  // slower path.
  for (;;) {
    read_plain_bytes(out);
    if (!next_element()) return;
    if (!read_byte(out)) return;
  }
}

// The common shape of a byte array, as a page's JSON.stringify writes it,
// in one tight loop: a comma (none before the first element) and an integer
// from 0 to 255, with no blanks. Stops before the first element of any other
// shape, which read_byte then reads or reports. The number of digits is
// worked out without branching on it: with random bytes that branch would be
// mispredicted at almost every element.
void Reader::read_plain_bytes(std::vector<std::uint8_t>& out) {
  const char* const text = text_.data();
  const std::size_t size = text_.size();
  const auto depth = static_cast<std::size_t>(depth_);
  bool first = first_[depth];
  // Decoded into a small buffer first, so that `out` needs no zero-filled
  // growth and the loop keeps its state in registers.
  std::uint8_t buffer[4096];
  std::size_t count = 0;
  std::size_t p = pos_;
  // Five bytes of look-ahead: a comma, up to three digits and what follows.
  while (size - p >= 5) {
    std::size_t q = p;
    if (!first) {
      if (text[q] != ',') break;
      ++q;
    }
    // Unsigned subtraction wraps for characters below '0', so one comparison with 9 tells whether
    // a byte is a digit.
    unsigned d0 = byte_of(text[q]) - '0';
    unsigned d1 = byte_of(text[q + 1]) - '0';
    unsigned d2 = byte_of(text[q + 2]) - '0';
    unsigned d3 = byte_of(text[q + 3]) - '0';
    // These are 0 or 1, and each requires the one before, so digits belonging to a later element
    // are not counted.
    unsigned two = d1 <= 9;
    unsigned three = two & (d2 <= 9);
    unsigned four = three & (d3 <= 9);
    unsigned value = d0;
    // Multiplies by 10 and adds the digit when the flag is 1, and changes nothing when it is 0.
    // "255" goes 2, 25, 255; "7," stays 7.
    value = value * (1 + 9 * two) + d1 * two;
    value = value * (1 + 9 * three) + d2 * three;
    std::size_t end = q + 1 + two + three;
    char next = text[end];
    // Turns away a non-digit start, a fourth digit, a leading zero, a value above 255, and a
    // fraction or exponent; OR with 0x20 folds E into e. The single | avoids short-circuit
    // branches. Other trailing characters are left to next_element.
    bool other = (d0 > 9) | four | ((d0 == 0) & two) | (value > 255) | (next == '.') | ((next | 0x20) == 'e');
    if (other) break;
    if (count == sizeof buffer) {
      out.insert(out.end(), buffer, buffer + count);
      count = 0;
    }
    buffer[count++] = static_cast<std::uint8_t>(value);
    first = false;
    p = end;
  }
  out.insert(out.end(), buffer, buffer + count);
  // p rests just after the last accepted element, before its comma, which is where next_item
  // expects to resume.
  pos_ = p;
  first_[depth] = first;
}

bool Reader::read_byte(std::vector<std::uint8_t>& out) {
  auto kind = peek();
  if (!kind) return false;
  if (*kind != Kind::Number) {
    invalid_type("u8");
    return false;
  }
  auto token = scan_number();
  if (failed()) return false;
  if (token.find_first_of(".eE") != std::string_view::npos) {
    fail("invalid type: floating point `" + abbreviate(token) + "`, expected u8", pos_);
    return false;
  }
  bool negative = token.front() == '-';
  unsigned value = 0;
  for (char c : token.substr(negative ? 1 : 0)) {
    // Capping at 256 keeps long digit runs from overflowing while still marking them too large:
    // 300 goes 3, 30, 256. The check below accepts -0 and rejects -1.
    value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 256u);
  }
  if (value > 255 || (negative && value != 0)) {
    fail("invalid value: integer `" + abbreviate(token) + "`, expected u8", pos_);
    return false;
  }
  out.push_back(static_cast<std::uint8_t>(value));
  return true;
}

// Recursion is bounded because enter() refuses to go deeper than max_depth. Strings are checked
// without being decoded.
void Reader::skip_value() {
  auto kind = peek();
  if (!kind) return;
  switch (*kind) {
    case Kind::Null: literal("null"); return;
    case Kind::Boolean: literal(current() == 't' ? "true" : "false"); return;
    case Kind::Number: scan_number(); return;
    case Kind::String: scan_string(false); return;
    case Kind::Array:
      if (!enter()) return;
      while (next_element()) skip_value();
      return;
    case Kind::Object: {
      if (!enter()) return;
      Key key;
      while (next_key(key)) skip_value();
      return;
    }
  }
}

// How serde-style readers name an unexpected value: null, boolean `true`,
// integer `5`, floating point `1.5`, string "text", sequence, map.
std::string Reader::describe_next() {
  auto kind = peek();
  if (!kind) return {};
  auto start = pos_;
  switch (*kind) {
    case Kind::Null: literal("null"); return "null";
    case Kind::Boolean: {
      bool value = current() == 't';
      literal(value ? "true" : "false");
      return value ? "boolean `true`" : "boolean `false`";
    }
    case Kind::Number: {
      auto token = scan_number();
      bool fractional = token.find_first_of(".eE") != std::string_view::npos;
      return (fractional ? "floating point `" : "integer `") + abbreviate(token) + "`";
    }
    case Kind::String: scan_string(false); return "string " + abbreviate(text_.substr(start, pos_ - start));
    // Just the bracket is consumed and depth_ stays put. That suffices because invalid_type then
    // records an error, which stops further reading.
    case Kind::Array: ++pos_; return "sequence";
    case Kind::Object: ++pos_; return "map";
  }
  return {};
}

// If the unexpected value is itself malformed, its syntax error stands instead. Otherwise a 5
// where a string is due reads "invalid type: integer `5`, expected a string".
void Reader::invalid_type(std::string_view expected) {
  auto found = describe_next();
  if (failed()) return;
  fail("invalid type: " + found + ", expected " + std::string(expected), pos_);
}

// Call after the outermost value is complete: "{} x" fails at the x, column 4.
void Reader::end_document() {
  if (failed()) return;
  skip_blanks();
  if (!at_end()) fail_at("trailing characters", pos_);
}

}  // namespace hv::json
