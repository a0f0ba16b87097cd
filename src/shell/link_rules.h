#pragma once

// The page scripts' link rules that the window's navigation policy applies
// too: which followed links wait for their response to tell a file.

#include <string>
#include <string_view>
#include <vector>

namespace hv::shell {

// A followed link whose address ends in "." and one of `file_extensions`
// (any case), or one followed with Ctrl or Command held, is saved when its
// response is not a web page, unless the page is of a `no_download_hosts`
// host.
struct LinkRules {
  std::vector<std::string> file_extensions;
  std::vector<std::string> no_download_hosts;
};

// Whether the whole address, query and fragment included, ends in "." and
// one of the rules' file extensions, in any case.
bool has_file_extension(std::string_view url, const LinkRules& rules);

}  // namespace hv::shell
