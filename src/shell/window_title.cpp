/*
 * Chooses between a page's own title and the product name by comparing the hosts of two addresses.
 */
#include "shell/window_title.h"

#include "shell/bridge_access.h"

namespace hv::shell {

std::string window_title(std::string_view page_title, std::string_view page_url, std::string_view start_url,
                         std::string_view product_name) {
  const auto page_host = url_host(page_url);
  const bool untitled = page_title.find_first_not_of(" \t\r\n") == std::string_view::npos;
  // A missing page host is ruled out first, as two missing hosts would compare equal.
  if (untitled || !page_host || page_host != url_host(start_url)) return std::string(product_name);
  return std::string(page_title);
}

}  // namespace hv::shell
