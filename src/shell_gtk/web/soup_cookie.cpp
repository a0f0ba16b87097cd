/*
 * Converts cookies between libsoup's SoupCookie and the program's Cookie, field by field. Reading
 * copies the strings out, so the result does not depend on the SoupCookie staying alive; writing
 * makes a new cookie that the caller owns through SoupCookiePtr. Both directions map the SameSite
 * policy through one shared table, so a pair added there works both ways.
 */
#include "shell_gtk/web/soup_cookie.h"

#include <string>
#include <utility>

namespace hv::shell::gtk {
namespace {

constexpr std::pair<SameSite, SoupSameSitePolicy> kSameSitePolicies[] = {
    {SameSite::None, SOUP_SAME_SITE_POLICY_NONE},
    {SameSite::Lax, SOUP_SAME_SITE_POLICY_LAX},
    {SameSite::Strict, SOUP_SAME_SITE_POLICY_STRICT},
};

// A policy a later libsoup may add reads as Lax, what browsers assume without one.
SameSite from_soup(SoupSameSitePolicy policy) {
  for (const auto& [same_site, soup] : kSameSitePolicies) {
    if (soup == policy) return same_site;
  }
  return SameSite::Lax;
}

// Searches the same table by its other column; a value without a row goes out as Lax, as in
// from_soup().
SoupSameSitePolicy to_soup(SameSite same_site) {
  for (const auto& [value, soup] : kSameSitePolicies) {
    if (value == same_site) return soup;
  }
  return SOUP_SAME_SITE_POLICY_LAX;
}

}  // namespace

Cookie cookie_from_soup(SoupCookie* cookie) {
  auto text = [](const char* value) { return std::string(value ? value : ""); };
  // Null for a session cookie, which becomes 0 below; a dated one becomes Unix seconds, so one day
  // after the epoch reads as 86400.
  GDateTime* expires = soup_cookie_get_expires(cookie);
  return Cookie{
      .domain = text(soup_cookie_get_domain(cookie)),
      .path = text(soup_cookie_get_path(cookie)),
      .name = text(soup_cookie_get_name(cookie)),
      .value = text(soup_cookie_get_value(cookie)),
      .secure = soup_cookie_get_secure(cookie) != FALSE,
      .expires = expires ? g_date_time_to_unix(expires) : 0,
      .http_only = soup_cookie_get_http_only(cookie) != FALSE,
      .same_site = from_soup(soup_cookie_get_same_site_policy(cookie)),
  };
}

SoupCookiePtr session_cookie_to_soup(const Cookie& cookie) {
  // No age: a session cookie.
  SoupCookiePtr soup(soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
                                     cookie.path.c_str(), -1));
  soup_cookie_set_secure(soup.get(), cookie.secure);
  soup_cookie_set_http_only(soup.get(), cookie.http_only);
  soup_cookie_set_same_site_policy(soup.get(), to_soup(cookie.same_site));
  return soup;
}

}  // namespace hv::shell::gtk
