#pragma once

// What the program's HTTP module (the libcurl engine, built as a loadable
// module of the program) and the program that loads it agree on.

#include <string>

#include "services/http/client.h"

namespace hv::http {

// The function the module exports under this name: it makes the engine
// (its network thread running from then on), which the caller owns. On a
// failure it returns null and says why in `why`. The name carries the
// version of this agreement, so that a module of a build that agreed on
// another is refused by name instead of being called wrongly.
inline constexpr char kModuleEntry[] = "harbovane_http_client_v1";
using ModuleEntry = StoppableClient* (*)(std::string* why) noexcept;

}  // namespace hv::http
