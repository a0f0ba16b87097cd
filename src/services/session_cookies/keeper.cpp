/*
 * Carries session cookies from one run of the program to the next through a JSON file. restore
 * decodes the file, numbers its cookies as the earliest sightings and returns those that still
 * belong to the configured hosts. save filters the cookies it is given, cuts them to the size
 * limits, sorts and encodes them, and replaces the file when the text differs from the one last
 * read or written. Both share that text and the sighting numbers, so restore has to come before
 * the first save: without it, an empty set would leave an old file in place.
 */
#include "services/session_cookies/keeper.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "base/ascii.h"
#include "base/json/reader.h"
#include "base/json/record.h"
#include "base/json/writer.h"
#include "services/atomic_file.h"

namespace hv::session_cookies {
namespace {

// Serves both directions, so that a name the writer uses is one the reader accepts. The error text
// in read_same_site lists the names by hand and must follow a change here.
constexpr std::pair<SameSite, std::string_view> kSameSiteNames[] = {
    {SameSite::None, "none"}, {SameSite::Lax, "lax"}, {SameSite::Strict, "strict"}};

std::string_view same_site_name(SameSite same_site) {
  for (const auto& [value, name] : kSameSiteNames) {
    if (value == same_site) return name;
  }
  // A value outside the table is still written as a name that can be read back.
  return "none";
}

// Matches the exact lower-case name; on failure `same_site` keeps the value it had.
void read_same_site(json::Reader& reader, SameSite& same_site) {
  auto name = reader.read_string();
  if (reader.failed()) return;
  for (const auto& [value, known] : kSameSiteNames) {
    if (known == name) {
      same_site = value;
      return;
    }
  }
  reader.fail("invalid same_site `" + name + "`, expected `none`, `lax` or `strict`", reader.offset());
}

void read_cookie(json::Reader& reader, Cookie& cookie) {
  json::read_record(reader, "struct Cookie",
                    {
                        {"domain", [&](json::Reader& r) { cookie.domain = r.read_string(); }},
                        {"path", [&](json::Reader& r) { cookie.path = r.read_string(); }},
                        {"name", [&](json::Reader& r) { cookie.name = r.read_string(); }},
                        {"value", [&](json::Reader& r) { cookie.value = r.read_string(); }},
                        {"secure", [&](json::Reader& r) { cookie.secure = r.read_bool(); }},
                        {"http_only", [&](json::Reader& r) { cookie.http_only = r.read_bool(); }},
                        {"same_site", [&](json::Reader& r) { read_same_site(r, cookie.same_site); }},
                    });
}

// Appends the cookies in file order, which restore turns into their sighting numbers. A cookie
// listed twice is not rejected here.
void read_file(json::Reader& reader, std::vector<Cookie>& cookies) {
  json::read_record(reader, "struct SessionCookies", {{"cookies", [&](json::Reader& r) {
                                                         json::read_array(r, [&](json::Reader& element) {
                                                           Cookie cookie;
                                                           read_cookie(element, cookie);
                                                           cookies.push_back(std::move(cookie));
                                                         });
                                                       }}});
}

constexpr std::string_view kFileStart = "{\"cookies\": [";
constexpr std::string_view kFileEnd = "\n]}\n";
// The first entry follows a separator of 3 bytes, so counting 4 for each overstates the text by
// one byte and never understates it. One entry of 100 bytes counts as 13 + 4 + 104 = 121, while
// encode produces 120.
constexpr std::size_t kSeparatorBytes = 4;  // ",\n  "

// Also measures a cookie for newest_that_fit, so a field added here counts towards the size limit
// by itself. read_cookie must know the same field names.
std::string entry(const Cookie& cookie) {
  std::string out = "{\"domain\": " + json::quoted(cookie.domain);
  out += ", \"path\": " + json::quoted(cookie.path);
  out += ", \"name\": " + json::quoted(cookie.name);
  out += ", \"value\": " + json::quoted(cookie.value);
  out += cookie.secure ? ", \"secure\": true" : ", \"secure\": false";
  out += cookie.http_only ? ", \"http_only\": true" : ", \"http_only\": false";
  out += ", \"same_site\": " + json::quoted(same_site_name(cookie.same_site)) + "}";
  return out;
}

// What browsers keep of a site's cookies (Chrome and Firefox: 180 a domain,
// each of at most 4 KiB of name and value): a site that sets more keeps its
// newest, and the file never grows past what is read back.
constexpr std::size_t kMostPerDomain = 180;
constexpr std::size_t kLongestCookie = 4096;

std::string domain_of(const Cookie& cookie) {
  return ascii_lower(std::string_view(cookie.domain).substr(cookie.domain.starts_with('.') ? 1 : 0));
}

}  // namespace

// A non-zero `expires` marks a persistent cookie, which is not kept here. The cookie's domain is
// lowered but `hosts` are compared as they stand, so they must be in lower case.
bool kept(const Cookie& cookie, const std::vector<std::string>& hosts) {
  if (cookie.expires != 0 || cookie.domain.empty()) return false;
  const bool domain_cookie = cookie.domain.front() == '.';
  const std::string domain = ascii_lower(std::string_view(cookie.domain).substr(domain_cookie ? 1 : 0));
  // A domain of "." is empty by now, and an empty suffix would match a host that ends in a dot.
  if (domain.empty()) return false;
  return std::ranges::any_of(hosts, [&](const std::string& host) {
    if (host == domain) return true;
    return domain_cookie && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
  });
}

std::string encode(const std::vector<Cookie>& cookies) {
  std::string out(kFileStart);
  const char* separator = "\n  ";
  for (const auto& cookie : cookies) {
    out += separator;
    separator = ",\n  ";
    out += entry(cookie);
  }
  out += cookies.empty() ? "]}\n" : kFileEnd;
  return out;
}

Result<std::vector<Cookie>> decode(std::string_view text) {
  return json::decode<std::vector<Cookie>>(text, read_file);
}

Keeper::Keeper(std::filesystem::path dir, std::vector<std::string> hosts, Warn warn)
    : dir_(std::move(dir)), hosts_(std::move(hosts)), warn_(std::move(warn)) {}

std::vector<Cookie> Keeper::restore() {
  auto read = read_state_file(dir_ / kFileName, decode,
                              {.unreadable = "The kept logins",
                               .file = "The file of kept logins",
                               .consequence = "sites may ask you to sign in again"},
                              warn_);
  // `written_` stays unset, which tells save that there is no known text to compare with.
  if (!read) return {};
  // The text from before the filtering below: if that drops a cookie, the next save sees a
  // difference and rewrites the file.
  written_ = std::move(read->text);
  for (const auto& cookie : read->value)
    first_seen_.emplace(Key{cookie.domain, cookie.path, cookie.name}, ++sightings_);
  // Only what would be kept now: the start address may have changed, and the
  // file must not plant cookies for any other host.
  std::erase_if(read->value, [&](const Cookie& cookie) { return !kept(cookie, hosts_); });
  // The value is a member of `read`, not a local variable, so without the move it would be copied.
  return std::move(read->value);
}

void Keeper::save(const std::vector<Cookie>& session_cookies) {
  std::vector<Cookie> keep;
  std::ranges::copy_if(session_cookies, std::back_inserter(keep),
                       [&](const Cookie& cookie) { return kept(cookie, hosts_); });
  // Cookies of other hosts are gone by now, so they use up neither sighting numbers nor room.
  keep = newest_that_fit(std::move(keep));
  // In one order whatever order the store lists them in, so that an unchanged
  // set is never written again.
  std::ranges::sort(keep, {},
                    [](const Cookie& cookie) { return std::tie(cookie.domain, cookie.path, cookie.name); });
  auto text = encode(keep);
  // With no earlier text and nothing to keep, no file is made. If the file did hold cookies, an
  // empty set is written, so that they do not come back at the next start.
  if (text == written_ || (!written_ && keep.empty())) return;
  if (auto replaced = replace_file(dir_, kFileName, text, FileAccess::OwnerOnly); !replaced) {
    warn_("The logins could not be kept for the next start: " + replaced.error().message);
    // `written_` still holds the older text, so the next save tries again even with the same
    // cookies.
    return;
  }
  written_ = std::move(text);
}

std::vector<Cookie> Keeper::newest_that_fit(std::vector<Cookie> cookies) {
  // A cookie is as old as this keeper's first sight of it; the file's are the oldest.
  std::map<Key, std::uint64_t> seen;
  for (const auto& cookie : cookies) {
    const Key key{cookie.domain, cookie.path, cookie.name};
    auto earlier = first_seen_.find(key);
    seen[key] = earlier != first_seen_.end() ? earlier->second : ++sightings_;
  }
  // Replacing the map forgets cookies that are gone: it cannot grow without end, and one that
  // returns later counts as new. A changed value keeps its number, as the key leaves the value
  // out.
  first_seen_ = seen;
  // Highest number first, so that the limits below fall on the oldest. With 1 and 2 from the file
  // and a new cookie numbered 3, the order is 3, 2, 1.
  std::ranges::stable_sort(cookies, std::greater{}, [&](const Cookie& cookie) {
    return seen.at(Key{cookie.domain, cookie.path, cookie.name});
  });
  std::vector<Cookie> fitting;
  std::map<std::string, std::size_t> per_domain;
  std::size_t size = kFileStart.size() + kFileEnd.size();
  for (auto& cookie : cookies) {
    if (cookie.name.size() + cookie.value.size() > kLongestCookie) continue;
    auto& count = per_domain[domain_of(cookie)];
    if (count == kMostPerDomain) continue;
    // Measured as encoded, because quoting can make a value longer than its raw bytes.
    const std::size_t bytes = kSeparatorBytes + entry(cookie).size();
    // Goes on instead of stopping, since an older but shorter cookie may still fit.
    if (size + bytes > kMaxStateFileBytes) continue;
    size += bytes;
    ++count;
    fitting.push_back(std::move(cookie));
  }
  return fitting;
}

}  // namespace hv::session_cookies
