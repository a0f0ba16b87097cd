/*
 * Decides which documents may use the bridge and which addresses count as the app's own. Addresses
 * and origins are cut down to a lower-case host by one shared helper, so the checks compare like
 * with like. The call check and the URL patterns apply the same rule filter, bridge enabled and
 * window named, and must change together. Nothing is kept between calls; the rules come in as
 * arguments each time.
 */
#include "shell/bridge_access.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/ascii.h"

namespace hv::shell {
namespace {

struct Origin {
  std::string scheme;
  std::string host;
};

// The host of an authority "[user@]host[:port]", bracketed for IPv6; none
// when it is empty.
std::optional<std::string> authority_host(std::string_view authority) {
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  std::string_view host = authority;
  // A bracketed host is cut at its ']' first, because the colons inside an IPv6 address would
  // otherwise be taken for the port separator.
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = host.substr(0, close + 1);
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (host.empty()) return std::nullopt;
  return ascii_lower(host);
}

// Splits "scheme://host[:port]"; anything with a path, user info or an empty
// host is not an origin.
std::optional<Origin> parse_origin(std::string_view origin) {
  const auto separator = origin.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  std::string_view authority = origin.substr(separator + 3);
  if (authority.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
  auto host = authority_host(authority);
  if (!host) return std::nullopt;
  return Origin{ascii_lower(origin.substr(0, separator)), std::move(*host)};
}

bool names_window(const RemoteAccessRule& rule, std::string_view label) {
  return std::ranges::find(rule.windows, label) != rule.windows.end();
}

}  // namespace

std::optional<std::string> url_host(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  std::string_view authority = url.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  return authority_host(authority);
}

std::vector<std::string> own_hosts(std::string_view start_url, const std::vector<RemoteAccessRule>& rules) {
  std::vector<std::string> hosts;
  // Skips empty domains and duplicates; the start address's host, when it has one, stays first.
  auto add = [&](std::string host) {
    if (!host.empty() && std::ranges::find(hosts, host) == hosts.end()) hosts.push_back(std::move(host));
  };
  if (auto host = url_host(start_url)) add(std::move(*host));
  for (const auto& rule : rules) add(ascii_lower(rule.domain));
  return hosts;
}

// The scheme and port play no part here. The entries of `hosts` must already be lower case, since
// only the address's host is lowered.
bool is_own_address(std::string_view url, const std::vector<std::string>& hosts) {
  const auto host = url_host(url);
  return host && std::ranges::find(hosts, *host) != hosts.end();
}

bool bridge_call_allowed(const std::vector<RemoteAccessRule>& rules, std::string_view label,
                         std::string_view origin) {
  const auto parsed = parse_origin(origin);
  // An opaque origin, which browsers report as "null", has no "://" and is refused here.
  if (!parsed) return false;
  // Compared as a whole string, so the own origin with a port added does not match.
  const bool own = ascii_lower(origin) == kOwnOrigin;
  return std::ranges::any_of(rules, [&](const RemoteAccessRule& rule) {
    // Tested before the origin, so even the program's own content needs a rule that enables the
    // bridge for this window.
    if (!rule.enable_page_bridge || !names_window(rule, label)) return false;
    return own || (parsed->scheme == ascii_lower(rule.scheme) && parsed->host == ascii_lower(rule.domain));
  });
}

std::vector<std::string> bridge_url_patterns(const std::vector<RemoteAccessRule>& rules,
                                             std::string_view label) {
  std::vector<std::string> patterns;
  for (const auto& rule : rules) {
    if (!rule.enable_page_bridge || !names_window(rule, label)) continue;
    patterns.push_back(ascii_lower(rule.scheme) + "://" + ascii_lower(rule.domain) + "/*");
  }
  // Added once, after the rules' patterns, and only when some rule matched; otherwise the list
  // stays empty.
  if (!patterns.empty()) patterns.push_back(std::string(kOwnOrigin) + "/*");
  return patterns;
}

}  // namespace hv::shell
