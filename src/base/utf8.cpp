/*
 * Checks, cuts and shortens UTF-8 text byte by byte. Validation rests on one decoder of a single
 * sequence, called again on what remains until the text is empty or a sequence is bad. Cutting
 * does not validate: it only looks for continuation bytes, so it suits text already known to be
 * UTF-8.
 */
#include "base/utf8.h"

namespace hv {

std::size_t utf8_sequence_length(std::string_view text, std::size_t* bad) {
  auto fail = [bad](std::size_t offset) {
    if (bad) *bad = offset;
    return std::size_t{0};
  };
  if (text.empty()) return fail(0);
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The second byte's range also rules out overlong forms, surrogates and
  // values past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 would be an overlong form, so the second byte starts at A0.
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would be the surrogate U+D800, so the second byte ends at 9F.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return fail(0);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return fail(text.size());
    const auto next = static_cast<unsigned char>(text[i]);
    if (next < low || next > high) return fail(i);
    // Only the second byte has a narrowed range; later ones may be any continuation byte.
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const auto length = utf8_sequence_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string_view utf8_cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Steps back to the start of the sequence that straddles the limit: "abc" and a three-byte
  // character, cut at 4, give "abc".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string abbreviate(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(utf8_cut(text, limit)) + "...";
}

}  // namespace hv
