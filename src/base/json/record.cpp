/*
 * Decodes JSON objects and arrays by pulling tokens from a Reader and handing each value to a
 * callback of the caller. Records pair values with fields by key, or by position in the array
 * form. Nothing is returned: an error is left in the reader, where failed() tells of it.
 */
#include "base/json/record.h"

#include <string>
#include <vector>

#include "base/utf8.h"

namespace hv::json {
namespace {

void read_positional(Reader& reader, std::string_view name, std::initializer_list<Field> fields) {
  if (!reader.begin_array(name)) return;
  std::size_t count = 0;
  while (reader.next_element()) {
    // Surplus elements are skipped but still counted, so that the message gives the true length:
    // five elements for three fields report "invalid length 5".
    if (count < fields.size()) {
      fields.begin()[count].read(reader);
    } else {
      reader.skip_value();
    }
    ++count;
  }
  if (!reader.failed() && count != fields.size()) {
    reader.fail("invalid length " + std::to_string(count) + ", expected " + std::string(name) + " with " +
                    std::to_string(fields.size()) + " elements",
                reader.offset());
  }
}

}  // namespace

void read_record(Reader& reader, std::string_view name, std::initializer_list<Field> fields, Forms forms) {
  if (forms == Forms::ObjectOrArray && reader.peek() == Kind::Array) {
    read_positional(reader, name, fields);
    return;
  }
  if (!reader.begin_object(name)) return;
  // One flag per field, at the same index: it catches duplicates inside the loop and missing
  // fields after it.
  std::vector<bool> seen(fields.size());
  Key key;
  while (reader.next_key(key)) {
    std::size_t index = 0;
    while (index < fields.size() && fields.begin()[index].key != key.name) ++index;
    if (index == fields.size()) {
      reader.skip_value();
    } else if (seen[index]) {
      reader.fail("duplicate field `" + abbreviate(key.name) + "`", key.end);
    } else {
      seen[index] = true;
      fields.begin()[index].read(reader);
    }
  }
  // An object that broke off midway also has unseen fields; they must not be reported as missing.
  if (reader.failed()) return;
  for (std::size_t index = 0; index < fields.size(); ++index) {
    const auto& field = fields.begin()[index];
    if (field.required && !seen[index]) {
      reader.fail("missing field `" + std::string(field.key) + "`", reader.offset());
      return;
    }
  }
}

void read_array(Reader& reader, const std::function<void(Reader&)>& read_element) {
  if (!reader.begin_array("a sequence")) return;
  while (reader.next_element()) read_element(reader);
}

}  // namespace hv::json
