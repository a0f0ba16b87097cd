// harbovane-new-app: makes the app of a web site from the installed program,
// with no compiler: a copy of the program file with the site's configuration
// in its configuration section, installed for the user or packaged. See
// usage() in options.cpp, and the README.

#include <curl/curl.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/embedded.h"
#include "shell/bridge_access.h"
#include "tools/icon_image.h"
#include "tools/new_app/app_maker.h"
#include "tools/new_app/fetch.h"
#include "tools/new_app/icon_choice.h"
#include "tools/new_app/options.h"
#include "tools/new_app/outputs.h"
#include "tools/new_app/site.h"
#include "tools/new_app/staging.h"
#include "tools/program_file.h"

// Makes new_app_files::embedded_file available, from which site_icon takes its last resort. It
// stands outside hv::tools because it names its namespace in full.
HV_DECLARE_EMBEDDED_FILES(hv::new_app_files)

namespace hv::tools {
namespace {

// Upper limits for what is held in memory. The page limit also applies to the --css file.
constexpr std::size_t kMaxPageBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
constexpr std::size_t kMaxIconBytes = 8 * 1024 * 1024;

// The folder of this program: the program it copies sits beside it, in the
// build folder as in the installed package.
std::filesystem::path own_folder() {
  // The link in /proc leads to the real file, so starting the tool through a symbolic link still
  // finds the folder its companions are in. If it cannot be read, the current folder is used.
  std::error_code failed;
  auto self = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::filesystem::path(".") : self.parent_path();
}

// Reads a file named on the command line; `option` starts each message so that the user sees which
// argument is meant. The size is tested before anything is read.
Result<std::string> read_file(const std::string& option, const std::string& path, std::size_t max_bytes) {
  std::error_code failed;
  const auto size = std::filesystem::file_size(path, failed);
  if (failed)
    return Error{option + " " + path + ": cannot read it: " + failed.default_error_condition().message()};
  // Shifting by 20 bits turns bytes into MiB: 4194304 is shown as 4.
  if (size > max_bytes)
    return Error{option + " " + path + " is larger than " + std::to_string(max_bytes >> 20) + " MiB"};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // The input stream is tested and not `text`, because inserting an empty file sets the failure
  // state of `text`. An empty file therefore gives an empty string and no error.
  if (!in) return Error{option + " " + path + ": cannot read it"};
  return std::move(text).str();
}

// The site style check of the build (src/tools/site_styles.py), on the
// stylesheet given for the start address's host: its table, or its message
// said of the option.
Result<std::string> checked_styles(const std::string& css_path, const std::string& start_url,
                                   HeldSignals& signals) {
  auto css = read_file("--css", css_path, kMaxPageBytes);
  if (!css) return css.error();
  // The host comes from the address given with --url, not from where the site may redirect to. It
  // is brought into its ASCII form, so bücher.example is matched as xn--bcher-kva.example.
  auto page_host = shell::url_host(start_url);
  g_autofree char* ascii = page_host ? g_hostname_to_ascii(page_host->c_str()) : nullptr;
  if (!ascii)
    return Error{"--url " + start_url + " has a host that style adjustments cannot be matched with"};
  auto staging = Staging::make(g_get_tmp_dir(), signals);
  if (!staging) return staging.error();
  const auto folder = staging->dir();
  // Both streams are temporaries, closed at the end of their statements, so the files are complete
  // before the checker is started.
  std::ofstream(folder / "site.css", std::ios::binary) << *css;
  std::ofstream(folder / "site_styles.json") << "{\"site.css\": [\"" << ascii << "\"]}\n";
  // The installed copy of the checker, relative to this program, is preferred; the path fixed at
  // build time serves when there is none.
  const auto checker = own_folder() / ".." / "share" / "harbovane" / "site_styles.py";
  const std::string script =
      std::filesystem::exists(checker) ? checker.string() : HARBOVANE_SITE_STYLES_CHECK;
  auto checked = run_command(
      {"python3", script, (folder / "table.json").string(), (folder / "table.d").string(), folder.string()},
      signals);
  if (!checked) {
    auto message = checked.error().message;
    // The checker's message names the staged copy, a path the user has never seen. Everything up
    // to and including that path is cut off and the option with the user's own path put in its
    // place; only the first line is kept.
    const auto staged = "error: " + (folder / "site.css").string();
    const auto at = message.find(staged);
    if (at == std::string::npos) return Error{"checking --css " + css_path + ": " + message};
    auto rest = message.substr(at + staged.size());
    rest = rest.substr(0, rest.find('\n'));
    unsigned line = 0, column = 0;
    int used = 0;
    if (std::sscanf(rest.c_str(), ":%u:%u: %n", &line, &column, &used) == 2 && used > 0) {
      return Error{"--css " + css_path + " does not parse: line " + std::to_string(line) + ", column " +
                   std::to_string(column) + ": " + rest.substr(static_cast<std::size_t>(used))};
    }
    // Errors without a position keep the checker's wording, less the ": " that followed the path.
    return Error{"--css " + css_path + (rest.starts_with(": ") ? " " + rest.substr(2) : rest)};
  }
  std::ifstream in(folder / "table.json");
  std::ostringstream table;
  table << in.rdbuf();
  return table.str();
}

// What the site says of itself: its page and its manifest.
Result<Site> fetch_site(const Options& options, Fetcher& fetcher) {
  auto page = fetcher.get(options.url, kMaxPageBytes, "the site");
  if (!page) return page.error();
  // The page is read with its address after redirects, not the one asked for, since relative links
  // in it are relative to that.
  Site site = read_page(page->body, page->url);
  // A page without a manifest is fine. One that links a manifest has to deliver it: failing to
  // fetch or read it ends the run.
  if (site.manifest_url) {
    auto manifest = fetcher.get(*site.manifest_url, kMaxManifestBytes, "the manifest");
    if (!manifest) return manifest.error();
    if (auto read = read_manifest(manifest->body, manifest->url, site); !read) return read.error();
  }
  return site;
}

// Tries the addresses of choose_icon in order until one both arrives and decodes. A failing
// manifest icon is an error, while a failing page icon only leads on to the next candidate.
Result<IconImage> site_icon(const Site& site, Fetcher& fetcher, HeldSignals& signals) {
  const auto choice = choose_icon(site);
  for (const auto& url : choice.urls) {
    auto fetched = fetcher.get(url, kMaxIconBytes, "the icon");
    if (signals.received()) return fetched.error();
    if (!fetched) {
      if (choice.from_manifest) return Error{fetched.error().message + "; give one with --icon"};
      continue;
    }
    const std::string named = choice.from_manifest ? "the manifest's icon " + url : "the icon " + url;
    auto icon = IconImage::decode(fetched->body, named);
    if (icon) return icon;
    if (choice.from_manifest) return Error{icon.error().message + "; give one with --icon"};
  }
  // Reached only when the manifest offered no icon and none of the page's candidates worked, so a
  // site without any icon still gets an app.
  return IconImage::decode(new_app_files::embedded_file("icon.png").value_or(""), "harbovane's icon");
}

// Carries out the making of an app and returns the exit status. The program file, the icon and the
// stylesheet are read before the first request, so mistakes in local files show up without waiting
// for the network. Output is written only by the two calls at the end.
int make(const Options& options, HeldSignals& signals) {
  const auto source_path = own_folder() / HARBOVANE_PROGRAM_NAME;
  auto source = ProgramFile::read(source_path);
  if (!source) return std::fprintf(stderr, "harbovane-new-app: %s\n", source.error().message.c_str()), 1;
  std::optional<IconImage> icon;
  if (options.icon) {
    auto bytes = read_file("--icon", *options.icon, 64 * 1024 * 1024);
    if (!bytes) return std::fprintf(stderr, "harbovane-new-app: %s\n", bytes.error().message.c_str()), 1;
    auto decoded = IconImage::decode(*bytes, "--icon " + *options.icon);
    if (!decoded) return std::fprintf(stderr, "harbovane-new-app: %s\n", decoded.error().message.c_str()), 1;
    icon.emplace(std::move(*decoded));
  }
  // After a signal the status follows the shells' convention, 128 plus its number, so SIGINT (2)
  // gives 130, and no message is printed.
  auto fail = [&](const Error& error) {
    if (signals.received()) return 128 + signals.received();
    std::fprintf(stderr, "harbovane-new-app: %s\nNothing was made.\n", error.message.c_str());
    return 1;
  };
  std::optional<std::string> styles;
  if (options.css) {
    auto checked = checked_styles(*options.css, options.url, signals);
    if (!checked) return fail(checked.error());
    styles = std::move(*checked);
  }
  const auto lumo = source->entry("lumo.json").value_or("");
  // The source's own documents are checked here only to learn its user agent, which the requests
  // use unless the options give one. A failure at this point does not end the run.
  auto default_agent = check_config(lumo, source->entry("shell.json").value_or(""));
  Fetcher fetcher(
      options.user_agent.value_or(default_agent ? default_agent->config.user_agent.current() : ""), signals);
  auto site = fetch_site(options, fetcher);
  if (!site) return fail(site.error());
  // The site is asked for an icon only if --icon gave none.
  if (!icon) {
    auto fetched = site_icon(*site, fetcher, signals);
    if (!fetched) return fail(fetched.error());
    icon.emplace(std::move(*fetched));
  }
  auto app = make_app(options, *site, *source, *icon, styles);
  if (!app) return fail(app.error());
  // The last look at the signals before anything is written; from here on the writing functions
  // are handed them.
  if (signals.arrived()) return fail(Error{"stopped"});
  const auto& checked = app->checked;
  // A package is only written to disk, so the message tells how to install it; without --deb the
  // app is installed for the current user straight away.
  if (options.deb) {
    auto deb = write_debian_package(*app, *source, *options.out, signals);
    if (!deb) return fail(deb.error());
    std::printf("%s (%s) is packaged: %s\nInstall it with:  sudo apt install %s\n",
                checked.product_name.c_str(), checked.settings.identifier.c_str(), deb->c_str(),
                std::filesystem::absolute(*deb).c_str());
    return 0;
  }
  auto program = install_for_user(*app, *source, options.replace, UserFolders::current(), signals);
  if (!program) return fail(program.error());
  std::printf(
      "%s (%s) is installed for you: it opens %s\n  program: %s\nRemove it with:  harbovane-new-app --remove "
      "%s\n",
      checked.product_name.c_str(), checked.application_id.c_str(),
      checked.config.windows.front().url.c_str(), program->c_str(), checked.application_id.c_str());
  return 0;
}

// Maps each task to its exit status: 2 for arguments that cannot be parsed, 1 for a failed task, 0
// for success; a make ended by a signal returns the status computed in make.
int run(const std::vector<std::string_view>& arguments) {
  // Created before anything else, so that it outlives the tasks, which hold references to it.
  HeldSignals signals;
  auto options = parse_options(arguments);
  if (!options) {
    std::fprintf(stderr, "harbovane-new-app: %s\n", options.error().message.c_str());
    return 2;
  }
  switch (options->task) {
    case Task::Help: std::fputs(usage().c_str(), stdout); return 0;
    case Task::List:
      // One app per line with tabs between the fields, which scripts can split easily.
      for (const auto& app : installed_apps(UserFolders::current())) {
        std::printf("%s\t%s\t%s\n", app.application_id.c_str(), app.name.c_str(), app.start_url.c_str());
      }
      return 0;
    case Task::Remove: {
      auto removed = remove_app(options->remove, options->purge, UserFolders::current(), signals);
      if (!removed)
        return std::fprintf(stderr, "harbovane-new-app: %s\n", removed.error().message.c_str()), 1;
      std::printf("%s (%s) is removed%s.\n", removed->name.c_str(), removed->application_id.c_str(),
                  options->purge ? ", with its data" : "");
      return 0;
    }
    case Task::Make: return make(*options, signals);
  }
  return 1;
}

}  // namespace
}  // namespace hv::tools

int main(int argc, char* argv[]) {
  // libcurl's global state has to be set up before the first handle and released after the last.
  // run has returned by the time of the cleanup, and its Fetcher with it.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Leaves out the program's name. The views point into argv, which lasts as long as the process.
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const int status = hv::tools::run(arguments);
  curl_global_cleanup();
  return status;
}
