#pragma once

// WebKit's security origins as the text the program compares and keeps.

#include <webkit2/webkit2.h>

#include <string>

namespace hv::shell::gtk {

// "scheme://host:port" of `origin` (the port only where it is not the
// scheme's own); empty for none.
std::string origin_text(WebKitSecurityOrigin* origin);

// origin_text of the origin `origin` holds a reference to, which it drops.
std::string take_origin_text(WebKitSecurityOrigin* origin);

// origin_text of the origin of `uri`; empty for none or an address without one.
std::string uri_origin(const char* uri);

}  // namespace hv::shell::gtk
