#include "shell_gtk/web/site_session.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/callback_guard.h"
#include "shell/bridge_access.h"
#include "shell_gtk/web/soup_cookie.h"

namespace hv::shell::gtk {
namespace {

struct Reading {
  std::string user_agent;
  std::string site;
  std::function<void(Result<SiteSession>)> done;
};

// The site of a host as browsers compare them for SameSite: its registrable
// domain ("mail.example.com" -> "example.com"); a name without one (an
// address, localhost) is its own site.
std::string site_of(std::string_view host) {
  while (!host.empty() && host.front() == '.') host.remove_prefix(1);
  // An IPv6 address as a cookie's domain has no brackets.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string name = ascii_lower(host);
  const char* base = soup_tld_get_base_domain(name.c_str(), nullptr);
  return base ? std::string(base) : name;
}

std::string page_site(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  const auto host = uri ? url_host(uri) : std::nullopt;
  return host ? site_of(*host) : "";
}

// A request the site starts is a cross-site request for every other site:
// like a browser's, it carries only those sites' SameSite=None cookies, which
// browsers keep only when they are Secure too. That mark also tells them
// from cookies that name no SameSite, which browsers take as Lax but
// libsoup reads as None (only a Secure one of those still travels).
bool travels_with(SoupCookie* cookie, const std::string& site) {
  const char* domain = soup_cookie_get_domain(cookie);
  if (!site.empty() && domain && site_of(domain) == site) return true;
  return soup_cookie_get_same_site_policy(cookie) == SOUP_SAME_SITE_POLICY_NONE &&
         soup_cookie_get_secure(cookie);
}

void cookies_read_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
  guard_callback("reading the site's cookies", [&] {
    g_autoptr(GError) error = nullptr;
    GList* cookies =
        webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    if (error)
      return reading->done(Error{std::string("Cannot read the web view's cookies: ") + error->message});
    SiteSession session{.user_agent = std::move(reading->user_agent)};
    for (GList* item = cookies; item; item = item->next) {
      auto* cookie = static_cast<SoupCookie*>(item->data);
      if (travels_with(cookie, reading->site)) session.cookies.push_back(cookie_from_soup(cookie));
    }
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    reading->done(std::move(session));
  });
}

}  // namespace

void read_site_session(WebKitWebView* view, std::function<void(Result<SiteSession>)> done) {
  const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(view));
  auto* reading = new Reading{agent ? agent : "", page_site(view), std::move(done)};
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(webkit_web_view_get_context(view));
  webkit_cookie_manager_get_all_cookies(cookies, nullptr, cookies_read_cb, reading);
}

}  // namespace hv::shell::gtk
