// Build step of the program: checks the configuration documents with the
// program's own reader and writes what installing the program needs (desktop
// entry, metainfo, theme icons, Debian changelog, package settings for CPack)
// and the window icon's sizes the program embeds.
//
//   harbovane_desktop_files LUMO_JSON SHELL_JSON ICON_PNG PROGRAM PACKAGE MAINTAINER OUT_DIR [SIZE...]
//
// PROGRAM is the installed program's file name, which the desktop finds on
// its search path wherever the program was installed. Each SIZE (pixels, one
// of the theme's sizes) is written as OUT_DIR/window-icon/SIZE.png.
//
// A document the program could not start with fails the step with the
// reader's message (line and column); a start address no bridge access rule
// covers is reported as a warning.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <system_error>

#include "base/result.h"
#include "shell/bridge_access.h"
#include "tools/icon_theme.h"
#include "tools/install_files.h"

namespace hv::tools {
namespace {

Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path.string()};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Result<void> write_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code made;
  std::filesystem::create_directories(path.parent_path(), made);
  if (made) return Error{"cannot create " + path.parent_path().string() + ": " + made.message()};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return Error{"cannot write " + path.string()};
  return {};
}

// CMake's quoting of a string value.
std::string cmake_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '$') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The theme icons of the given sizes, as <dir>/<N>.png for the program to
// embed.
Result<void> copy_window_icons(const std::filesystem::path& icons_dir, const std::string& id,
                               std::span<char*> sizes, const std::filesystem::path& dir) {
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  if (failed) return Error{"cannot create " + dir.string() + ": " + failed.message()};
  for (const std::string pixels : sizes) {
    const auto from = icons_dir / "hicolor" / (pixels + "x" + pixels) / "apps" / (id + ".png");
    const auto to = dir / (pixels + ".png");
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failed);
    if (failed) return Error{"cannot copy " + from.string() + " to " + to.string() + ": " + failed.message()};
  }
  return {};
}

Result<void> write_all(std::span<char*> args) {
  const std::filesystem::path lumo_path = args[0], shell_path = args[1], icon = args[2];
  const std::string program = args[3], package = args[4], maintainer = args[5];
  const std::filesystem::path out = args[6];
  auto lumo = read_file(lumo_path);
  if (!lumo) return lumo.error();
  auto shell = read_file(shell_path);
  if (!shell) return shell.error();
  auto checked = check_config(*lumo, *shell);
  if (!checked) {
    // The reader's message names the document first; give its full path.
    const auto& message = checked.error().message;
    const bool in_shell = message.rfind("shell.json: ", 0) == 0;
    return Error{(in_shell ? shell_path : lumo_path).string() + message.substr(message.find(':'))};
  }
  for (const auto& warning : checked->warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());

  const auto& id = checked->application_id;
  const auto share = out / "share";
  if (auto icons = write_theme_icons(icon, share / "icons", id); !icons) return icons;
  if (auto icons = copy_window_icons(share / "icons", id, args.subspan(7), out / "window-icon"); !icons) {
    return icons;
  }
  if (auto written = write_file(share / "applications" / (id + ".desktop"), desktop_entry(*checked, program));
      !written)
    return written;
  if (auto written =
          write_file(share / "metainfo" / (id + ".metainfo.xml"), metainfo(*checked, release_date()));
      !written) {
    return written;
  }
  if (auto written =
          write_file(out / "changelog", debian_changelog(*checked, package, maintainer, changelog_date()));
      !written)
    return written;
  const auto host = shell::url_host(checked->config.windows.front().url).value_or(checked->product_name);
  return write_file(out / "package.cmake",
                    "set(CPACK_PACKAGE_VERSION " + cmake_string(checked->settings.version) + ")\n" +
                        "set(CPACK_DEBIAN_PACKAGE_DESCRIPTION " +
                        cmake_string("web site " + host + " as a desktop application\n" +
                                     checked->product_name + " shows the web site " + host +
                                     " in a window of its own,\nwith a launcher entry and an icon.") +
                        ")\n");
}

}  // namespace
}  // namespace hv::tools

int main(int argc, char* argv[]) {
  std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() < 8) {
    std::fputs(
        "usage: harbovane_desktop_files LUMO_JSON SHELL_JSON ICON_PNG PROGRAM PACKAGE MAINTAINER OUT_DIR "
        "[SIZE...]\n",
        stderr);
    return 2;
  }
  if (auto written = hv::tools::write_all(args.subspan(1)); !written) {
    std::fprintf(stderr, "error: %s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
