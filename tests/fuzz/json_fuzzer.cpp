// Feeds any bytes to the JSON reader and to every decoder built on it. The
// reader must never crash, must accept exactly what nlohmann/json accepts
// (apart from the limits it documents), and must place every error inside
// the document.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "app/payload.h"
#include "base/json/reader.h"

namespace {

void check(bool condition, const char* what, std::string_view text) {
  if (condition) return;
  std::fprintf(stderr, "%s for the document (%zu bytes): %.*s\n", what, text.size(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

// The document as nlohmann/json reads it: a value, none when it rejects the
// text, or `unknown` where the two readers differ by design: it takes a NUL
// byte for the end of the text, skips a leading byte order mark, rejects
// numbers beyond a double's range even where a value is only skipped, and has
// no nesting limit.
struct Reference {
  bool unknown = false;
  std::optional<nlohmann::json> value;
};

Reference reference_read(std::string_view text) {
  if (text.find('\0') != std::string_view::npos || text.substr(0, 3) == "\xEF\xBB\xBF") return {true, {}};
  try {
    return {false, nlohmann::json::parse(text)};
  } catch (const nlohmann::json::parse_error&) {
    return {false, std::nullopt};
  } catch (const nlohmann::json::exception&) {
    return {true, std::nullopt};
  }
}

// The byte array that read_bytes must produce from `value`, if any.
std::optional<std::vector<std::uint8_t>> bytes_of(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (const auto& element : value) {
    if (element.is_number_unsigned() && element.get<std::uint64_t>() <= 255) {
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    } else if (element.is_number_integer() && element.get<std::int64_t>() == 0) {
      bytes.push_back(0);  // -0
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

// Every reader error ends with " at line L column C" inside the document.
void check_position(const std::string& message, std::string_view text) {
  auto at = message.rfind(" at line ");
  check(at != std::string::npos, "error without a position", text);
  unsigned long line = 0;
  unsigned long column = 0;
  check(std::sscanf(message.c_str() + at, " at line %lu column %lu", &line, &column) == 2,
        "malformed position", text);
  unsigned long lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  check(line >= 1 && line <= lines && column <= text.size(), "position outside the document", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  hv::json::Reader reader(text);
  reader.skip_value();
  reader.end_document();
  if (reader.failed()) check_position(reader.error()->message, text);
  bool too_deep = reader.failed() && reader.error()->message.starts_with("recursion limit exceeded");
  auto reference = reference_read(text);
  if (!reference.unknown && !too_deep) {
    check(reference.value.has_value() == !reader.failed(), "the reader and nlohmann/json disagree", text);
  }

  std::vector<std::uint8_t> bytes;
  hv::json::Reader bytes_reader(text);
  bytes_reader.read_bytes(bytes);
  bytes_reader.end_document();
  if (!reference.unknown && reference.value) {
    auto expected = bytes_of(*reference.value);
    check(expected.has_value() == !bytes_reader.failed(), "read_bytes accepts the wrong arrays", text);
    check(!expected || *expected == bytes, "read_bytes decodes the wrong bytes", text);
  }

  if (auto config = hv::parse_lumo_config(text); !config) check_position(config.error().message, text);
  if (auto settings = hv::parse_shell_settings(text); !settings)
    check_position(settings.error().message, text);
  (void)hv::decode_download_file_args("download_file", text);
  (void)hv::decode_binary_download_args("download_file_by_binary", text);
  return 0;
}
