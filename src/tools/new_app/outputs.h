#pragma once

// Where a new app goes: installed for the user under the XDG data folders
// (program, desktop entry, theme icons, AppStream metainfo), or into a
// Debian package. Listing and removing the user's apps.

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "tools/new_app/app_maker.h"
#include "tools/new_app/staging.h"
#include "tools/program_file.h"

namespace hv::tools {

// The user's folders an app is installed into, from the XDG variables.
struct UserFolders {
  std::filesystem::path data, config, cache;
  static UserFolders current();
  std::filesystem::path apps() const { return data / "harbovane" / "apps"; }
};

// Installs `app`, a copy of `source` with its section, for the user. Refuses
// an app of the same id already installed unless `replace`.
Result<std::filesystem::path> install_for_user(const NewApp& app, const ProgramFile& source, bool replace,
                                               const UserFolders& folders, HeldSignals& signals);

// Writes the Debian package of `app` into `out`; returns its path.
Result<std::filesystem::path> write_debian_package(const NewApp& app, const ProgramFile& source,
                                                   const std::filesystem::path& out, HeldSignals& signals);

struct InstalledApp {
  std::string application_id;
  std::string identifier;
  std::string name;
  std::string start_url;
  std::filesystem::path program;
};

// The user's apps, read from their own program files.
std::vector<InstalledApp> installed_apps(const UserFolders& folders);

// Removes the user's app named by `which` (its identifier, application id or
// desktop entry's file name); with `purge` also its data, cache and settings.
Result<InstalledApp> remove_app(const std::string& which, bool purge, const UserFolders& folders,
                                HeldSignals& signals);

}  // namespace hv::tools
