#include "base/callback_guard.h"

#include <cstdio>

namespace hv {

void report_callback_failure(const char* what, const char* why) noexcept {
  std::fprintf(stderr, "harbovane: %s failed: %s\n", what, why);
}

}  // namespace hv
