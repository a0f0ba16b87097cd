#pragma once

// ASCII-only case folding, for scheme names, host names and key names, which
// must not depend on the user's locale.

#include <string>
#include <string_view>

namespace hv {

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace hv
