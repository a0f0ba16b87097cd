/*
 * Joins the two texts of a callback's failure into one warning.
 */
#include "base/callback_guard.h"

#include <string>

#include "base/warn.h"

namespace hv {

void report_callback_failure(const char* what, const char* why) noexcept {
  warn(std::string(what) + " failed: " + why);
}

}  // namespace hv
