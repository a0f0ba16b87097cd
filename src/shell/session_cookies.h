#pragma once

// Cookies that end with the session in a browser but that the program keeps
// across restarts, so that a site's login lasts: the shell puts the kept ones
// back into the cookie store before the first page and hands the store's
// session cookies over while they change and when the program quits.

#include <vector>

#include "base/cookie.h"

namespace hv::shell {

// The program's side; every member runs on the main thread.
class SessionCookieKeeper {
 public:
  virtual ~SessionCookieKeeper() = default;

  // The cookies to put back, asked once before the first page loads.
  virtual std::vector<Cookie> restore() = 0;
  // Every session cookie the store holds now (the keeper picks what it keeps).
  virtual void save(const std::vector<Cookie>& session_cookies) = 0;
};

}  // namespace hv::shell
