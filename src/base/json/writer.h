#pragma once

// Writing JSON text.

#include <string>
#include <string_view>

namespace hv::json {

// `text` as a double-quoted JSON string: quotes, backslashes and control
// characters escaped, and U+2028 and U+2029 too, so that the result is also
// a JavaScript string literal that cannot end a line of a script. Text
// without any of these comes out unchanged between the quotes.
std::string quoted(std::string_view text);

}  // namespace hv::json
