#pragma once

// Reading records (JSON objects with declared keys) and arrays through a
// Reader, with the strict rules of the configuration and the payloads.

#include <functional>
#include <initializer_list>
#include <string_view>

#include "base/json/reader.h"

namespace hv::json {

// One declared member of a record: its key and how to read its value.
struct Field {
  std::string_view key;
  std::function<void(Reader&)> read;
  bool required = true;
};

enum class Forms {
  Object,         // only {"key": value, ...}
  ObjectOrArray,  // also [value, ...], one element per field in declaration order
};

// Reads a record named `name` (as in "struct WindowConfig"). In object form
// keys match exactly; an undeclared key's value is validated and skipped; a
// repeated declared key is an error, and so is the first missing required
// one in declaration order. The array form needs exactly one element per field.
void read_record(Reader& reader, std::string_view name, std::initializer_list<Field> fields,
                 Forms forms = Forms::Object);

// Reads a JSON array, calling `read_element` once per element.
void read_array(Reader& reader, const std::function<void(Reader&)>& read_element);

}  // namespace hv::json
