/*
 * Tells whether an address ends in a listed extension by comparing what follows its last dot.
 */
#include "shell/link_rules.h"

#include <algorithm>

#include "base/ascii.h"

namespace hv::shell {

bool has_file_extension(std::string_view url, const LinkRules& rules) {
  const auto dot = url.rfind('.');
  if (dot == std::string_view::npos) return false;
  // "x.tar.GZ" gives "gz", so a listed "tar.gz" never matches.
  const std::string extension = ascii_lower(url.substr(dot + 1));
  return std::ranges::any_of(rules.file_extensions, [&extension](const std::string& listed) {
    return ascii_lower(listed) == extension;
  });
}

}  // namespace hv::shell
