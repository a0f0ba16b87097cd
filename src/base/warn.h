#pragma once

#include <string_view>

namespace hv {

// Writes "<program>: <message>" to standard error, <program> being the name
// the program was started under, so that an app built for another site
// speaks under its own name.
void warn(std::string_view message) noexcept;

}  // namespace hv
