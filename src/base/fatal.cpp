/*
 * Exits after printing by length, since a string_view may lack a terminator.
 */
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace hv {

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(EXIT_FAILURE);
}

}  // namespace hv
