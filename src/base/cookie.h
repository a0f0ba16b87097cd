#pragma once

// A cookie in the form a browser keeps it: what the web view holds and what
// the HTTP client sends on the page's behalf.

#include <cstdint>
#include <string>

namespace hv {

// Which cross-site requests carry the cookie.
enum class SameSite { None, Lax, Strict };

struct Cookie {
  std::string domain;  // a leading dot: the domain and its subdomains; else this host only
  std::string path;
  std::string name;
  std::string value;
  bool secure = false;
  std::int64_t expires = 0;  // Unix time; 0 for a cookie that ends with the session
  bool http_only = false;    // hidden from page scripts
  SameSite same_site = SameSite::None;

  bool operator==(const Cookie&) const = default;
};

}  // namespace hv
