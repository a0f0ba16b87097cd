/*
 * Ranks a site's icons by what is declared of them, without fetching any. If the manifest lists
 * icons, choose_icon returns exactly one address and sets from_manifest; otherwise it returns a
 * list of candidates for the caller to try in turn.
 */
#include "tools/new_app/icon_choice.h"

#include <algorithm>
#include <optional>

#include "base/ascii.h"

namespace hv::tools {
namespace {

// The icon window and launchers show largest.
constexpr int kBestSize = 512;
constexpr int kSmallestGoodPng = 256;

// Query and fragment are cut off first, so "/logo.PNG?v=2" counts as a .png.
bool path_ends_with(const std::string& url, std::string_view extension) {
  const auto path = ascii_lower(url.substr(0, url.find_first_of("?#")));
  return path.ends_with(extension);
}

bool is_png(const SiteIcon& icon) {
  // A declared type decides alone; the extension counts only without one.
  return icon.type == "image/png" || (icon.type.empty() && path_ends_with(icon.url, ".png"));
}

bool is_drawing(const SiteIcon& icon) {
  return icon.type == "image/svg+xml" || (icon.type.empty() && path_ends_with(icon.url, ".svg"));
}

// The smallest of at least kBestSize, else the largest.
const SiteIcon* best_sized(const std::vector<const SiteIcon*>& icons) {
  // Sizes 192, 1024 and 512 lead from 192 to 1024 and then down to 512. Equal sizes keep the
  // earlier icon, and an empty list gives null.
  const SiteIcon* best = nullptr;
  for (const auto* icon : icons) {
    if (!best) {
      best = icon;
    } else if (best->size >= kBestSize) {
      if (icon->size >= kBestSize && icon->size < best->size) best = icon;
    } else if (icon->size > best->size) {
      best = icon;
    }
  }
  return best;
}

}  // namespace

IconChoice choose_icon(const Site& site) {
  std::vector<const SiteIcon*> pngs, drawings, all;
  for (const auto& icon : site.manifest_icons) {
    all.push_back(&icon);
    if (is_png(icon) && icon.square && icon.size >= kSmallestGoodPng) pngs.push_back(&icon);
    if (is_drawing(icon)) drawings.push_back(&icon);
  }
  if (const auto* png = best_sized(pngs)) return {{png->url}, true};
  if (!drawings.empty()) return {{drawings.front()->url}, true};
  // Any manifest icon ends the search here, so the page's own icons count only when the manifest
  // has none.
  if (const auto* largest = best_sized(all)) return {{largest->url}, true};

  IconChoice choice;
  for (auto icons : {site.touch_icons, site.link_icons}) {
    // A drawing ranks as 512 pixels, before a 256 pixel image and after a 1024 one. Equal ranks
    // keep the page's order. The lists sorted are copies, so the site stays unchanged.
    std::stable_sort(icons.begin(), icons.end(), [](const SiteIcon& a, const SiteIcon& b) {
      return (is_drawing(a) ? kBestSize : a.size) > (is_drawing(b) ? kBestSize : b.size);
    });
    for (const auto& icon : icons) choice.urls.push_back(icon.url);
  }
  if (auto favicon = resolved_url(site.page_url, "/favicon.ico")) choice.urls.push_back(*favicon);
  return choice;
}

}  // namespace hv::tools
