#pragma once

// Handing an address to the desktop's default program for it, for the page
// bridge's openOutside and the context menu's "Open Link in Browser".

#include <functional>
#include <string>

#include "base/result.h"

namespace hv::shell::gtk {

// Only addresses that a browser, mail or phone program handles leave the
// application; file:, custom schemes and the like are refused, as are
// addresses with control characters and web addresses without a host. The
// handler gets the parsed address, written out again in normal form.
Result<std::string> outside_address(const std::string& url);
bool may_open_outside(const std::string& url);

// Opens `url` with the desktop's default handler, or refuses it as above;
// `done` runs on the main thread with the outcome.
void open_outside(const std::string& url, std::function<void(Result<void>)> done);

}  // namespace hv::shell::gtk
