/*
 * Puts a finished app in place, for the user or as a Debian package, and lists and removes
 * installed apps. Both ways of making one build everything in a Staging folder and call commit
 * with pairs of staged and final paths only after the other files are complete. No register of
 * apps is kept: read_installed recognises an app by the configuration inside its program file, and
 * listing, removal and the message about an existing app rest on that. Installing and removing
 * must therefore agree on the same paths and names.
 */
#include "tools/new_app/outputs.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "base/embedded.h"
#include "base/fd.h"
#include "shell/bridge_access.h"
#include "shell/program_folders.h"
#include "tools/icon_theme.h"

HV_DECLARE_EMBEDDED_FILES(hv::new_app_files)

namespace hv::tools {
namespace {

// Also writes the PNG icons, hence the binary mode. The stream remembers a failure, so the one
// test after close covers opening, writing and the last flush. The mode is set explicitly because
// that of a new file depends on the user's umask.
Result<void> write_text(const std::filesystem::path& path, std::string_view text,
                        std::filesystem::perms mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return Error{"cannot write " + path.string()};
  std::error_code failed;
  std::filesystem::permissions(path, mode, failed);
  if (failed) return Error{"cannot set the permissions of " + path.string() + ": " + failed.message()};
  return {};
}

// A line of what the build wrote for the packages, without its line break.
std::string build_value(std::string_view name) {
  // An unknown name gives an empty value, not an error. Trailing line breaks and spaces are cut
  // because the value becomes part of a file name or of a single line in the control file.
  std::string value(new_app_files::embedded_file(name).value_or(""));
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

constexpr auto kFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                           std::filesystem::perms::group_read | std::filesystem::perms::others_read;

// For 48 pixels this gives icons/hicolor/48x48/apps/ID.png below share. Both installing and
// remove_app use it, so a change here leaves icons of apps already installed behind.
std::filesystem::path icon_path(const std::filesystem::path& share, int pixels, const std::string& id) {
  const auto size = std::to_string(pixels);
  return share / "icons" / "hicolor" / (size + "x" + size) / "apps" / (id + ".png");
}

// Writes the desktop files of `app` below `share` of `root`, as they are to
// be found below `final_share`; returns the (staged, final) pairs.
Result<std::vector<std::pair<std::filesystem::path, std::filesystem::path>>> write_desktop_files(
    const NewApp& app, const std::string& exec, const std::filesystem::path& share,
    const std::filesystem::path& final_share, Staging& staging) {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
  const auto& id = app.checked.application_id;
  // The same relative path is joined to share for the file written now and to final_share for
  // where it will end up. The pair is recorded only once the file is written.
  auto add = [&](const std::filesystem::path& relative, std::string_view text) -> Result<void> {
    const auto path = share / relative;
    if (auto made = staging.make_folder(path.parent_path()); !made) return made;
    if (auto written = write_text(path, text, kFileMode); !written) return written;
    files.emplace_back(path, final_share / relative);
    return {};
  };
  // exec is the full path of the installed program for a user's app, but the bare command name for
  // a package, whose program goes to /usr/bin.
  if (auto added =
          add(std::filesystem::path("applications") / (id + ".desktop"), desktop_entry(app.checked, exec));
      !added)
    return added.error();
  if (auto added = add(std::filesystem::path("metainfo") / (id + ".metainfo.xml"),
                       metainfo(app.checked, release_date()));
      !added)
    return added.error();
  for (const auto& [pixels, png] : app.theme_icons) {
    // icon_path gives a path that includes share, while add wants one relative to it, so share is
    // taken off again.
    if (auto added = add(std::filesystem::relative(icon_path(share, pixels, id), share), png); !added)
      return added.error();
  }
  return files;
}

// The files of the program's folder of `kind` (shell/program_folders.h),
// from the first such folder the program finds them in; none when it has none.
std::vector<std::filesystem::path> own_files(const ProgramFile& source, std::string_view kind) {
  std::vector<std::filesystem::path> files;
  for (const auto& dir : shell::program_folders(source.path(), kind)) {
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and the search goes on with the next one.
    std::error_code failed;
    for (const auto& file : std::filesystem::directory_iterator(dir, failed)) {
      if (file.is_regular_file() && file.path().extension() == ".so") files.push_back(file.path());
    }
    // Stops at the first folder that gave a file, so that files from two folders are never mixed.
    if (!files.empty()) break;
  }
  return files;
}

// Copies the program's web process extension and its modules into folders
// of their kinds in `dir`, where the app's program looks for them.
Result<void> copy_own_files(const ProgramFile& source, const std::filesystem::path& dir, Staging& staging) {
  for (const auto kind : {shell::kWebExtensionFolder, shell::kModuleFolder}) {
    const auto files = own_files(source, kind);
    // Having no files of a kind is not an error, and no empty folder is made for it.
    if (files.empty()) continue;
    if (auto made = staging.make_folder(dir / kind); !made) return made;
    for (const auto& file : files) {
      std::error_code failed;
      std::filesystem::copy_file(file, dir / kind / file.filename(), failed);
      if (failed) return Error{"cannot copy " + file.string() + ": " + failed.message()};
    }
  }
  return {};
}

// The desktop's caches of entries: the scheme handlers are found through them.
void refresh_entry_cache(const std::filesystem::path& applications, HeldSignals& signals) {
  // By the time this runs the files are already in place or gone, so a missing tool or a failed
  // run is ignored rather than reported as a failed installation or removal.
  g_autofree char* tool = g_find_program_in_path("update-desktop-database");
  if (tool) {
    (void)run_command({"update-desktop-database", "-q", applications.string()}, signals);
  }
}

// Tries the regular files directly in the folder until one reads as a program with a valid
// configuration. Files that do not are passed over, and a folder without such a program gives no
// app.
std::optional<InstalledApp> read_installed(const std::filesystem::path& folder) {
  std::error_code failed;
  for (const auto& file : std::filesystem::directory_iterator(folder, failed)) {
    if (!file.is_regular_file()) continue;
    auto program = ProgramFile::read(file.path());
    if (!program) continue;
    auto checked =
        check_config(program->entry("lumo.json").value_or(""), program->entry("shell.json").value_or(""));
    // The program must carry the identifier its folder is named after; a copy lying in a folder of
    // another name is not taken for an app.
    if (!checked || checked->application_id != folder.filename().string()) continue;
    // front() relies on a checked configuration having at least one window.
    return InstalledApp{checked->application_id, checked->settings.identifier, checked->product_name,
                        checked->config.windows.front().url, file.path()};
  }
  return std::nullopt;
}

}  // namespace

// The order has to follow the members of UserFolders: data, config, cache.
UserFolders UserFolders::current() {
  return {g_get_user_data_dir(), g_get_user_config_dir(), g_get_user_cache_dir()};
}

Result<std::filesystem::path> install_for_user(const NewApp& app, const ProgramFile& source, bool replace,
                                               const UserFolders& folders, HeldSignals& signals) {
  const auto& id = app.checked.application_id;
  const auto program_folder = folders.apps() / id;
  // Tested before any work is done. The folder's existence alone is enough: if no program in it
  // can be read, the message just leaves out the app's name.
  if (!replace && std::filesystem::exists(program_folder)) {
    auto installed = read_installed(program_folder);
    return Error{"an app " + id + (installed ? " (" + installed->name + ")" : "") +
                 " is already installed for you; give --replace to replace it, or another --name or --id"};
  }
  auto staging = Staging::make(folders.data / "harbovane", signals);
  if (!staging) return staging.error();
  const auto staged_folder = staging->dir() / "program";
  if (::mkdir(staged_folder.c_str(), 0755) != 0) {
    return Error{"cannot write into " + staging->dir().string() + ": " + error_text(errno)};
  }
  if (auto written = source.write_copy(app.section, staged_folder / app.package); !written)
    return written.error();
  if (auto copied = copy_own_files(source, staged_folder, *staging); !copied) return copied.error();
  // This is the path after the commit, not the staged one, because the launcher entry written next
  // must name the program where it will finally be.
  const auto program = program_folder / app.package;
  auto files = write_desktop_files(app, program.string(), staging->dir() / "share", folders.data, *staging);
  if (!files) return files.error();
  // The program folder goes as a single pair, so the program and the modules copied beside it
  // arrive together.
  files->emplace_back(staged_folder, program_folder);
  // On a first installation the folder that holds the apps may not exist yet.
  if (auto made = staging->make_folder(folders.apps()); !made) return made.error();
  // The last look for a signal before commit starts to put files in their final places.
  if (signals.arrived()) return Error{"stopped by a signal"};
  if (auto committed = staging->commit(*files); !committed) return committed.error();
  refresh_entry_cache(folders.data / "applications", signals);
  return program;
}

Result<std::filesystem::path> write_debian_package(const NewApp& app, const ProgramFile& source,
                                                   const std::filesystem::path& out, HeldSignals& signals) {
  const auto& checked = app.checked;
  const std::string version = checked.settings.version;
  // Part of both the file name and the control file. A package "mail" of version 1.0.0 for amd64
  // becomes mail_1.0.0_amd64.deb.
  const std::string architecture = build_value("architecture");
  const auto deb_name = app.package + "_" + version + "_" + architecture + ".deb";
  const auto deb = out / deb_name;
  // An existing package is refused, not overwritten, and before any staging is done.
  if (std::filesystem::exists(deb)) return Error{"--out " + out.string() + " already holds " + deb_name};
  auto staging = Staging::make(out, signals);
  if (!staging) return staging.error();
  // root mirrors the file system of the target machine: what lies in root/usr/bin is installed to
  // /usr/bin. DEBIAN holds the package's own data and is not installed.
  const auto root = staging->dir() / "root";
  const auto bin = root / "usr" / "bin";
  const auto doc = root / "usr" / "share" / "doc" / app.package;
  for (const auto& folder : {bin, doc, root / "DEBIAN"}) {
    if (auto made = staging->make_folder(folder); !made) return made.error();
  }
  if (auto written = source.write_copy(app.section, bin / app.package); !written) return written.error();
  // The modules go to a folder of the package's own below usr/lib, not beside the program as in a
  // user's installation, since usr/bin is shared by all packages.
  if (auto copied = copy_own_files(source, root / "usr" / "lib" / app.package, *staging); !copied)
    return copied.error();
  // Only the success of this call matters here. The pairs it returns are not committed, as the
  // files travel inside the package.
  auto files = write_desktop_files(app, app.package, root / "usr" / "share", "/usr/share", *staging);
  if (!files) return files.error();
  const auto copyright = new_app_files::embedded_file("copyright").value_or("");
  if (auto written = write_text(doc / "copyright", copyright, kFileMode); !written) return written.error();
  const auto changelog = doc / "changelog";
  if (auto written = write_text(
          changelog, debian_changelog(checked, app.package, build_value("maintainer"), changelog_date()),
          kFileMode);
      !written)
    return written.error();
  // gzip replaces changelog with changelog.gz, so it has to run before the sums are taken. With -n
  // the file's name and time stay out of the compressed data.
  if (auto zipped = run_command({"gzip", "-9n", changelog.string()}, signals); !zipped) return zipped.error();

  // The sums and the size of what the package installs.
  std::string sums;
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto relative = std::filesystem::relative(entry.path(), root);
    // Folders have no sum, and DEBIAN is left out because its files are not installed. Paths are
    // relative to root, as md5sums expects: usr/bin/mail, without a leading slash.
    if (!entry.is_regular_file() || *relative.begin() == "DEBIAN") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    g_autofree char* sum = g_compute_checksum_for_data(
        G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(data.data()), data.size());
    sums += std::string(sum) + "  " + relative.string() + "\n";
    bytes += data.size();
  }
  // The description falls back on the product name when no host can be read from the address.
  const auto host = shell::url_host(checked.config.windows.front().url).value_or(checked.product_name);
  // Installed-Size is in units of 1024 bytes, rounded up: 1024 bytes give 1 and 1025 give 2. In
  // Description the first line is the summary, and each further line must begin with a space to
  // belong to the same field.
  const std::string control =
      "Package: " + app.package + "\nVersion: " + version + "\nArchitecture: " + architecture +
      "\nMaintainer: " + build_value("maintainer") +
      "\nInstalled-Size: " + std::to_string((bytes + 1023) / 1024) + "\nDepends: " + build_value("depends") +
      "\nSection: web\nPriority: optional\nDescription: web site " + host + " as a desktop application\n " +
      checked.product_name + " shows the web site " + host +
      " in a window of its own,\n with a launcher entry and an icon.\n";
  if (auto written = write_text(root / "DEBIAN" / "control", control, kFileMode); !written)
    return written.error();
  if (auto written = write_text(root / "DEBIAN" / "md5sums", sums, kFileMode); !written)
    return written.error();
  // dpkg-deb writes inside the staging folder, so an unfinished package does not show up in out
  // under its final name.
  const auto built = staging->dir() / deb_name;
  // --root-owner-group makes the packaged files belong to root although an ordinary user builds
  // the package.
  if (auto packed =
          run_command({"dpkg-deb", "--root-owner-group", "--build", root.string(), built.string()}, signals);
      !packed)
    return packed.error();
  if (auto committed = staging->commit({{built, deb}}); !committed) return committed.error();
  return deb;
}

std::vector<InstalledApp> installed_apps(const UserFolders& folders) {
  std::vector<InstalledApp> apps;
  std::error_code failed;
  // A missing apps folder gives an empty list, which is the normal state before the first
  // installation. Names starting with a dot are skipped.
  for (const auto& folder : std::filesystem::directory_iterator(folders.apps(), failed)) {
    if (!folder.is_directory() || folder.path().filename().string().starts_with(".")) continue;
    if (auto app = read_installed(folder.path())) apps.push_back(std::move(*app));
  }
  // Directory order is unspecified; sorting keeps the list the same from run to run.
  std::ranges::sort(apps, {}, &InstalledApp::application_id);
  return apps;
}

// Finds the app by application identifier, configured identifier or desktop entry name, then
// deletes its paths one by one. The first failure ends the removal, and what was deleted before it
// stays deleted.
Result<InstalledApp> remove_app(const std::string& which, bool purge, const UserFolders& folders,
                                HeldSignals& signals) {
  std::optional<InstalledApp> found;
  for (auto& app : installed_apps(folders)) {
    if (which == app.application_id || which == app.identifier || which == app.application_id + ".desktop") {
      found = std::move(app);
    }
  }
  if (!found) return Error{"no app " + which + " is installed for you; --list shows them"};
  // The entry and the metainfo file come before the program folder, by which the app is found. If
  // deleting either of them fails, the app is still listed and the removal can be repeated.
  std::vector<std::filesystem::path> paths = {
      folders.data / "applications" / (found->application_id + ".desktop"),
      folders.data / "metainfo" / (found->application_id + ".metainfo.xml"), found->program.parent_path()};
  // Covers every theme size, whether or not the app has an icon in it.
  for (int pixels : kThemeIconSizes) paths.push_back(icon_path(folders.data, pixels, found->application_id));
  if (purge) {
    // As the program names them (its data folder by the product name, which
    // must then be a plain folder name).
    for (const auto& base : {folders.config, folders.data, folders.cache})
      paths.push_back(base / found->identifier);
    if (found->name.find('/') == std::string::npos && found->name != "." && found->name != "..") {
      paths.push_back(folders.config / found->name);
    }
  }
  for (const auto& path : paths) {
    std::error_code failed;
    // remove_all does not treat a missing path as an error, so absent icon sizes and data folders
    // that were never created pass.
    std::filesystem::remove_all(path, failed);
    if (failed) return Error{"cannot remove " + path.string() + ": " + failed.message()};
  }
  refresh_entry_cache(folders.data / "applications", signals);
  return *found;
}

}  // namespace hv::tools
