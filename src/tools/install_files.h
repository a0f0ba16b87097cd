#pragma once

// The files that make the program an installed desktop application: the
// build's check of the configuration, the desktop entry, the AppStream
// metainfo and the Debian changelog, all named by the application id.

#include <string>
#include <string_view>
#include <vector>

#include "app/app_links.h"
#include "app/config.h"
#include "base/result.h"
#include "shell/settings.h"

namespace hv::tools {

struct CheckedConfig {
  LumoConfig config;
  ShellSettings settings;
  std::string application_id;         // shell/app_id.h
  std::string product_name;           // present: start-up needs it
  AppLinks links;                     // from app_links.json, if any
  std::vector<std::string> warnings;  // what builds but will not work as meant
};

// Reads the two documents as the program does at start-up and checks what it
// would stop on (a missing product name, no window, a wrong url type, an
// identifier no application id can be made of). A start address that no
// bridge access rule covers is a warning: the bridge, downloads and external
// links then silently do nothing on that site.
Result<CheckedConfig> check_config(std::string_view lumo_json, std::string_view shell_json,
                                   std::string_view links_json = {});

// The desktop entry: Name, Exec `program` with an address (%u), Icon and
// StartupWMClass the application id, in the Network category; the link
// schemes it handles as MimeType, its shortcuts as actions.
std::string desktop_entry(const CheckedConfig& checked, std::string_view program);
// The AppStream metainfo of the application, its version released on
// `release_date` (YYYY-MM-DD).
std::string metainfo(const CheckedConfig& checked, std::string_view release_date);
// The date of a changelog entry (RFC 2822) and of a release (YYYY-MM-DD):
// now, or SOURCE_DATE_EPOCH for a reproducible build.
std::string changelog_date();
std::string release_date();
// The Debian changelog of package `package`, one entry dated `date` (RFC 2822).
std::string debian_changelog(const CheckedConfig& checked, std::string_view package,
                             std::string_view maintainer, std::string_view date);

}  // namespace hv::tools
