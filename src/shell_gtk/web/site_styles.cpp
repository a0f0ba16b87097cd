#include "shell_gtk/web/site_styles.h"

namespace hv::shell::gtk {
namespace {

std::vector<const gchar*> null_terminated(const std::vector<std::string>& strings) {
  std::vector<const gchar*> pointers;
  for (const auto& string : strings) pointers.push_back(string.c_str());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

HostPatterns host_patterns(const std::vector<std::string>& hosts) {
  HostPatterns patterns;
  for (const auto& host : hosts) {
    patterns.allow.push_back("*://" + host + "/*");
    if (host.starts_with("*.")) patterns.block.push_back("*://" + host.substr(2) + "/*");
  }
  return patterns;
}

void add_site_styles(WebKitUserContentManager* manager, const std::vector<SiteStyle>& styles) {
  for (const auto& style : styles) {
    const auto patterns = host_patterns(style.hosts);
    const auto allow = null_terminated(patterns.allow);
    const auto block = null_terminated(patterns.block);
    // At the author's level, after the document's own sheets, as a sheet the
    // page adopted: a declaration wins over the page's as the site's own later one would.
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        style.css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, allow.data(),
        patterns.block.empty() ? nullptr : block.data());
    webkit_user_content_manager_add_style_sheet(manager, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
}

}  // namespace hv::shell::gtk
