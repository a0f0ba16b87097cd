#pragma once

// A strict, streaming JSON reader (RFC 8259): records are decoded straight
// from the token stream, and every error names its line and column.
//
// The reader keeps the first error it meets; after that every reading call
// does nothing and returns an empty value, so a decoder reads straight on and
// checks failed() or error() once at the end.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace hv::json {

// Deeper nesting is an error, so that hostile input cannot exhaust the stack.
inline constexpr int max_depth = 128;

enum class Kind { Null, Boolean, Number, String, Array, Object };

// An object member's key. `name` stays valid until the next reading call.
struct Key {
  std::string_view name;
  std::size_t end = 0;  // offset just past the key's closing quote
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool failed() const { return error_.has_value(); }
  const std::optional<Error>& error() const { return error_; }

  // Records "<message> at line L column C" for the character just before
  // offset `end`, unless an error is already recorded.
  void fail(std::string_view message, std::size_t end);
  // The offset just past what has been read so far.
  std::size_t offset() const { return pos_; }

  // The kind of the next value, without consuming it; none on error.
  std::optional<Kind> peek();

  // Enter an object or array, or record "invalid type: ..., expected
  // <expected>" and return false.
  bool begin_object(std::string_view expected);
  bool begin_array(std::string_view expected);
  // The next member's key (its colon consumed), or false once the object's
  // closing brace has been read or on error. The caller then reads the value.
  bool next_key(Key& key);
  // True when another element follows (the caller then reads it), false once
  // the closing bracket has been read or on error.
  bool next_element();

  std::string read_string();
  bool read_bool();
  double read_f64();
  // An array of integers from 0 to 255, decoded in one pass into `out`.
  void read_bytes(std::vector<std::uint8_t>& out);
  // Reads and validates the next value, keeping nothing.
  void skip_value();
  // Consumes the next value and records that it has the wrong type.
  void invalid_type(std::string_view expected);
  // After the document's value only blanks may follow.
  void end_document();

 private:
  void fail_at(std::string_view message, std::size_t offset);
  void skip_blanks();
  bool at_end() const { return pos_ >= text_.size(); }
  char current() const { return text_[pos_]; }
  bool enter();
  bool next_item(char close, std::string_view eof_message, std::string_view separator_message);
  bool literal(std::string_view word);
  std::string_view scan_number();
  std::string_view scan_string(bool decode);
  bool scan_escape(bool decode);
  std::optional<unsigned> scan_hex4();
  bool scan_utf8();
  void read_plain_bytes(std::vector<std::uint8_t>& out);
  bool read_byte(std::vector<std::uint8_t>& out);
  std::string describe_next();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::bitset<max_depth + 1> first_;  // per open container: no element read yet
  std::string scratch_;               // decoded text of a string with escapes
  std::optional<Error> error_;
};

// Decodes the whole document `text` with `read(reader, value)`.
template <class T, class Read>
Result<T> decode(std::string_view text, Read read) {
  Reader reader(text);
  T value{};
  read(reader, value);
  reader.end_document();
  if (reader.failed()) return *reader.error();
  return value;
}

}  // namespace hv::json
