/*
 * Prints one prefixed line; the precision bounds the message, which needs no terminator.
 */
#include "base/warn.h"

#include <errno.h>

#include <cstdio>

namespace hv {

void warn(std::string_view message) noexcept {
  std::fprintf(stderr, "%s: %.*s\n", program_invocation_short_name, static_cast<int>(message.size()),
               message.data());
}

}  // namespace hv
