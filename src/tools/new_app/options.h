#pragma once

// What harbovane-new-app is asked to do, read from its arguments and checked
// before anything is fetched or written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace hv::tools {

enum class Task { Make, List, Remove, Help };

struct Options {
  Task task = Task::Make;
  std::string url;  // http or https, with a host
  std::optional<std::string> name;
  std::optional<std::string> id;
  std::optional<std::string> icon;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<std::string> user_agent;
  bool menu = false;
  std::optional<std::string> css;
  bool deb = false;
  std::optional<std::string> out;  // with --deb
  bool replace = false;
  std::string remove;  // with --remove
  bool purge = false;
};

// The usage text of `--help`.
std::string usage();

// Reads the arguments after the program's name; every refusal names the
// option and says what it takes.
Result<Options> parse_options(const std::vector<std::string_view>& arguments);

// Checks of single values, shared with what the site says of itself.
Result<std::string> checked_text(std::string_view what, std::string_view text, std::size_t longest);
// The site's start address, once it is an http or https address with a host.
Result<std::string> checked_site_address(std::string_view what, std::string_view text);
// The bundle identifier, once the program can name an application by it.
Result<std::string> checked_identifier(std::string_view what, std::string_view text);

}  // namespace hv::tools
