#pragma once

// Which of a site's icons becomes the app's: from the manifest, the best
// square PNG of at least 256 pixels, else a drawing (SVG), else the largest;
// without any, the page's apple-touch-icon, its icons, then /favicon.ico.

#include <string>
#include <vector>

#include "tools/new_app/site.h"

namespace hv::tools {

struct IconChoice {
  std::vector<std::string> urls;  // to try in order
  bool from_manifest = false;     // then the one there must be an image
};

IconChoice choose_icon(const Site& site);

}  // namespace hv::tools
