#pragma once

// The application id under which the desktop knows the program: its desktop
// entry, icon, window class and single-instance name.

#include <string>
#include <string_view>

#include "base/result.h"

namespace hv::shell {

// The D-Bus and GApplication form of a bundle identifier by the freedesktop
// rule: '-' becomes '_' and an element that begins with a digit gets a leading
// '_' ("com.lumo.3fa9c2" -> "com.lumo._3fa9c2"). Fails when no valid id can be
// made: fewer than two elements, an empty element, a character other than
// ASCII letters, digits, '_' and '-', or more than 255 characters.
Result<std::string> application_id(std::string_view bundle_identifier);

}  // namespace hv::shell
