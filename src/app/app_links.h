#pragma once

// The links between the app and the desktop, from the site's manifest
// (harbovane-new-app writes them into the configuration as app_links.json):
// shortcuts, which become the desktop entry's actions, and the link schemes
// the app handles. And where an address another program hands the app goes.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace hv {

struct AppShortcut {
  std::string name;
  std::string url;
};

struct SchemeHandler {
  std::string scheme;  // lower case: "mailto", "web+coffee"
  std::string url;     // the app's page for such an address; "%s" stands for it, escaped
};

struct AppLinks {
  std::vector<AppShortcut> shortcuts;
  std::vector<SchemeHandler> scheme_handlers;
};

// Whether browsers let a site register `scheme` (lower case) as a link
// handler: the HTML standard's safelist and "web+" with letters.
bool is_registrable_scheme(std::string_view scheme);

// Reads app_links.json strictly ({"shortcuts": [{"name", "url"}],
// "protocol_handlers": [{"scheme", "url"}]}); an empty text is no links.
Result<AppLinks> parse_app_links(std::string_view json);

enum class AddressRoute {
  Show,     // in the app's window
  Browser,  // handed to the desktop's default program for it
};

struct RoutedAddress {
  AddressRoute route;
  std::string url;
};

// Where an address given to the app goes: an http(s) address of one of its
// own hosts is shown; one of a scheme it handles shows the handler's page
// with "%s" replaced by the address, escaped as a URL component; anything
// else goes to the browser (or the desktop's program for its scheme).
RoutedAddress route_address(std::string_view address, const std::vector<std::string>& own_hosts,
                            const std::vector<SchemeHandler>& handlers);

}  // namespace hv
