#pragma once

// The settings the shell itself reads: the product's identity and who may use
// the command bridge. Decoded by the application from its compiled-in
// configuration and handed to the shell when it runs.

#include <optional>
#include <string>
#include <vector>

namespace hv {

// One rule of the command-bridge access: pages of `domain` shown in one of
// `windows` may use the command bridge (and the page bridge when enabled).
struct RemoteAccessRule {
  std::string scheme;
  std::string domain;
  std::vector<std::string> windows;
  bool enable_page_bridge = false;
};

struct ShellSettings {
  std::optional<std::string> product_name;
  std::string version;
  std::string identifier;  // bundle identifier
  std::vector<RemoteAccessRule> remote_access;
  std::vector<std::string> file_scope;  // "$DOWNLOAD/*"
  std::string tray_icon;
  std::string frontend_dist;
  bool global_page_bridge = false;
};

}  // namespace hv
