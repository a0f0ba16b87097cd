#pragma once

// The sites' style adjustments as WebKit user style sheets: each reaches only
// the documents of its own hosts (WebKit matches the document's address
// against the sheet's allow-list), from their first paint, and no page's
// content security policy governs it.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/window.h"

namespace hv::shell::gtk {

// WebKit's address patterns for the documents of `host` ("*.example.com":
// the hosts below example.com): the allow-list, and the block-list that
// keeps example.com itself out, which WebKit's "*." would let in.
struct HostPatterns {
  std::vector<std::string> allow;
  std::vector<std::string> block;
};
HostPatterns host_patterns(const std::vector<std::string>& hosts);

void add_site_styles(WebKitUserContentManager* manager, const std::vector<SiteStyle>& styles);

}  // namespace hv::shell::gtk
