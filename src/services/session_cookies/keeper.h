#pragma once

// The session cookies of the app's own hosts, kept across restarts in a small
// JSON file of the program's data directory, readable by the user alone:
//   {"cookies": [{"domain": "localhost", "path": "/", "name": "sid", "value": "…",
//                 "secure": false, "http_only": true, "same_site": "lax"}]}
// Values are kept as they stand, as WebKit keeps its own persistent cookies in
// its database. Session cookies of other hosts end with the session, as in a
// browser. A damaged file is moved aside and the user signs in again.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/cookie.h"
#include "base/result.h"
#include "shell/session_cookies.h"

namespace hv::session_cookies {

inline constexpr const char* kFileName = "session-cookies.json";

// True for a session cookie that the browser would send to one of `hosts`: a
// host-only cookie of that host, or a domain cookie of it or of a parent.
bool kept(const Cookie& cookie, const std::vector<std::string>& hosts);

// The file's text for `cookies`, and back. Decoding is strict: anything but
// the documented form is an error naming line and column.
std::string encode(const std::vector<Cookie>& cookies);
Result<std::vector<Cookie>> decode(std::string_view text);

class Keeper : public shell::SessionCookieKeeper {
 public:
  using Warn = std::function<void(const std::string&)>;

  Keeper(std::filesystem::path dir, std::vector<std::string> hosts, Warn warn);

  // Reads `dir`/session-cookies.json: a missing file keeps nothing; a file
  // that cannot be decoded is renamed to session-cookies.json.damaged
  // (replacing an older one) and `warn` is told why.
  std::vector<Cookie> restore() override;
  // Writes the kept ones among `session_cookies` when they differ from what
  // the file holds; `warn` hears of a failure. Of a domain's many cookies the
  // newest are kept, as many as browsers keep, and never more than the file
  // can be read back with.
  void save(const std::vector<Cookie>& session_cookies) override;

 private:
  // (domain, path, name): one cookie, whatever its value.
  using Key = std::tuple<std::string, std::string, std::string>;

  std::vector<Cookie> newest_that_fit(std::vector<Cookie> cookies);

  std::filesystem::path dir_;
  std::vector<std::string> hosts_;
  Warn warn_;
  std::optional<std::string> written_;       // the file's text as last read or written
  std::map<Key, std::uint64_t> first_seen_;  // when each cookie kept was first seen
  std::uint64_t sightings_ = 0;
};

}  // namespace hv::session_cookies
