#include "shell/window_title.h"

#include <cstddef>

#include "base/ascii.h"
#include "base/utf8.h"
#include "shell/bridge_access.h"

namespace hv::shell {
namespace {

constexpr std::size_t kLongestTitle = 256;

// "host[:port]" of an absolute address, lower case, without user info.
std::string shown_address(std::string_view url) {
  std::string_view authority = url.substr(url.find("://") + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  return ascii_lower(utf8_cut(authority, kLongestTitle));
}

}  // namespace

std::string window_title(std::string_view page_title, std::string_view page_url, std::string_view start_url,
                         std::string_view product_name, TitleOf whose) {
  const auto page_host = url_host(page_url);
  const bool untitled = page_title.find_first_not_of(" \t\r\n") == std::string_view::npos;
  const std::string title(utf8_cut(page_title, kLongestTitle));
  if (!page_host) return std::string(product_name);
  if (page_host == url_host(start_url)) return untitled ? std::string(product_name) : title;
  const bool own_title = whose == TitleOf::Page && !untitled;
  return (own_title ? title : std::string(product_name)) + " \u2014 " + shown_address(page_url);
}

}  // namespace hv::shell
