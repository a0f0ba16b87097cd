#pragma once

// The zoom a window shows for a site: the value its pages keep under the
// local-storage key "htmlZoom", a percentage such as "110%".

#include <string_view>

namespace hv::shell {

// The web view's zoom level for a stored value: "110%" gives 1.1 and
// "105.5%" gives 1.055, limited to the zoom keys' range of 30 % to 200 %
// (the key is the site's and may hold anything); any other value, and none
// (empty), gives 1, the page's natural size.
double page_zoom_level(std::string_view stored);

}  // namespace hv::shell
