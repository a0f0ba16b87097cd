#pragma once

// Who may use the command bridge and the page bridge: a document shown in a
// window that an access rule names, served from the rule's host, or from the
// program's own content origin.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/settings.h"

namespace hv::shell {

// The program's own content origin, as a document's location.origin names it.
inline constexpr std::string_view kOwnOrigin = "lumo://localhost";

// The lower-case host of an absolute address "scheme://[user@]host[:port]/...";
// none without one.
std::optional<std::string> url_host(std::string_view url);

// The app's own hosts, lower case: the start address's host and the hosts of
// the access rules.
std::vector<std::string> own_hosts(std::string_view start_url, const std::vector<RemoteAccessRule>& rules);

// True when `url` is an absolute address of one of `hosts` (as own_hosts gives them).
bool is_own_address(std::string_view url, const std::vector<std::string>& hosts);

// True when a document of `origin` ("scheme://host[:port]") in the window
// `label` may call the bridge. Hosts compare case-insensitively, ports are
// ignored, schemes must be the rule's.
bool bridge_call_allowed(const std::vector<RemoteAccessRule>& rules, std::string_view label,
                         std::string_view origin);

// User-script allow-list patterns ("scheme://host/*") of the documents that get
// the bridge in the window `label`; empty when no rule names the window.
std::vector<std::string> bridge_url_patterns(const std::vector<RemoteAccessRule>& rules,
                                             std::string_view label);

}  // namespace hv::shell
