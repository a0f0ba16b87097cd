#pragma once

// What a site says of itself: its page's title and icons, and its web app
// manifest (name, start address, scope, icons, shortcuts, protocol handlers).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace hv::tools {

struct SiteIcon {
  std::string url;
  std::string type;  // as given, lower case; may be empty
  int size = 0;      // the largest square size given; 0 for "any" or none
  bool square = true;
};

struct Shortcut {
  std::string name;
  std::string url;
};

struct ProtocolHandler {
  std::string scheme;  // lower case: "mailto", "web+coffee"
  std::string url;     // absolute, holds "%s"
};

struct Site {
  std::string page_url;  // the page, after redirects
  std::optional<std::string> manifest_url;
  std::optional<std::string> name;   // name, else short_name, else the page's title
  std::string start_url;             // the manifest's (of the page's origin), else the page's
  std::optional<std::string> scope;  // absolute
  std::vector<SiteIcon> manifest_icons;
  std::vector<SiteIcon> touch_icons;  // <link rel="apple-touch-icon">
  std::vector<SiteIcon> link_icons;   // <link rel="icon">
  std::vector<Shortcut> shortcuts;
  std::vector<ProtocolHandler> protocol_handlers;
};

// The page's own part: its title, icons and manifest address. `page_url` is
// the page's address after redirects, against which the links resolve.
Site read_page(std::string_view html, const std::string& page_url);

// Adds what the manifest says (its text, from `manifest_url`) to `site`;
// fails with the reader's line and column when it is not JSON. Members of
// the wrong type, and addresses of other origins, are passed over as
// browsers do.
Result<void> read_manifest(std::string_view json, const std::string& manifest_url, Site& site);

// `reference` resolved against `base`; none when it is no http(s) address.
std::optional<std::string> resolved_url(const std::string& base, std::string_view reference);
// "scheme://host:port" of an http(s) address, for comparing origins.
std::optional<std::string> origin_of(const std::string& url);

}  // namespace hv::tools
