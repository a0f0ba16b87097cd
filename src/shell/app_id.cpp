/*
 * Turns a bundle identifier into an application id in one pass over its dot-separated elements,
 * checking each before its converted form is appended; the element count and the total length are
 * tested once the whole id is built.
 */
#include "shell/app_id.h"

namespace hv::shell {
namespace {

// The longest D-Bus name.
constexpr std::size_t kMaxLength = 255;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-';
}

}  // namespace

Result<std::string> application_id(std::string_view bundle_identifier) {
  const std::string quoted = "\"" + std::string(bundle_identifier) + "\"";
  std::string id;
  std::size_t elements = 0;
  std::size_t start = 0;
  while (true) {
    const auto end = bundle_identifier.find('.', start);
    // After a trailing dot, start equals the length; substr then gives an empty element, which is
    // rejected below.
    const auto element = bundle_identifier.substr(start, end == std::string_view::npos ? end : end - start);
    if (element.empty()) return Error{"the bundle identifier " + quoted + " has an empty element"};
    for (char c : element) {
      if (!is_name_char(c)) {
        return Error{
            "the bundle identifier " + quoted + " has the character '" + std::string(1, c) +
            "'; only ASCII letters, digits, '_', '-' and '.' between elements can name an application"};
      }
    }
    if (elements > 0) id += '.';
    if (is_digit(element.front())) id += '_';
    for (char c : element) id += c == '-' ? '_' : c;
    ++elements;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (elements < 2) {
    return Error{"the bundle identifier " + quoted + " needs at least two elements separated by '.'"};
  }
  // Measured on the result, because added underscores can lengthen it: 254 characters with two
  // elements that begin with digits become 256.
  if (id.size() > kMaxLength) {
    return Error{"the bundle identifier " + quoted + " gives an application id longer than 255 characters"};
  }
  return id;
}

}  // namespace hv::shell
