#pragma once

// What a window shows as its title when the program gave it none.

#include <string>
#include <string_view>

namespace hv::shell {

// Whose title a window shows.
enum class TitleOf {
  Site,  // the main window: the site's pages' titles only
  Page,  // a window a page opened: its page's title, whatever the host
};

// The page's title while the page comes from the start address's host, else
// the product name beside the page's host and port ("harbovane — host:port"),
// so that the title bar, task switcher and taskbar never pass another host's
// page off as the site's; a window a page opened puts its page's title in the
// product name's place. While the page has no title (or no host), the
// product name. A title is cut at 256 bytes, as a page may make it any size.
std::string window_title(std::string_view page_title, std::string_view page_url, std::string_view start_url,
                         std::string_view product_name, TitleOf whose = TitleOf::Site);

}  // namespace hv::shell
