#pragma once

// Cookies between the program's form and libsoup's, which WebKit's cookie
// store hands out and takes.

#include <webkit2/webkit2.h>

#include <memory>

#include "base/cookie.h"

namespace hv::shell::gtk {

struct SoupCookieFree {
  void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using SoupCookiePtr = std::unique_ptr<SoupCookie, SoupCookieFree>;

// The program's form of a cookie of the web context's store.
Cookie cookie_from_soup(SoupCookie* cookie);

// `cookie` as a session cookie of libsoup's: its expiry is not carried over.
SoupCookiePtr session_cookie_to_soup(const Cookie& cookie);

}  // namespace hv::shell::gtk
