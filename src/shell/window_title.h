#pragma once

// What a window shows as its title when the program gave it none.

#include <string>
#include <string_view>

namespace hv::shell {

// The page's title while the page comes from the start address's host, else
// (and while the page has no title) `product_name`: the title bar, task
// switcher and taskbar never show a text chosen by another host's page.
std::string window_title(std::string_view page_title, std::string_view page_url, std::string_view start_url,
                         std::string_view product_name);

}  // namespace hv::shell
