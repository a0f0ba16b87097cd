#pragma once

// Strict UTF-8: no overlong forms, no UTF-16 surrogates, nothing above
// U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace hv {

// The length (1 to 4) of the well-formed sequence that `text` starts with, or
// 0 when it starts with none; then `*bad`, when given, is the offset of the
// first byte that breaks it (text.size() when the text ends inside it).
std::size_t utf8_sequence_length(std::string_view text, std::size_t* bad = nullptr);

bool is_valid_utf8(std::string_view text);

// At most `limit` bytes of `text`, cut before any sequence that would not fit.
std::string_view utf8_cut(std::string_view text, std::size_t limit);

// `text`, or its first bytes and "..." when it is longer than `limit`: how a
// message quotes input that may be huge.
std::string abbreviate(std::string_view text, std::size_t limit = 80);

}  // namespace hv
