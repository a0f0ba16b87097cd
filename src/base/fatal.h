#pragma once

#include <string_view>

namespace hv {

// Ends the process after a failure during start-up or in a start-up callback:
// writes the message to standard error and exits with a failure status.
[[noreturn]] void fatal(std::string_view message);

}  // namespace hv
