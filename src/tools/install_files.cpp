/*
 * Turns the program's configuration texts into the text of its installation files, without writing
 * anything to disk. check_config comes first: it parses the documents, stops at the first error
 * and returns a CheckedConfig, which desktop_entry, metainfo and debian_changelog then only read.
 * The first two take the front window without a test, so they rely on check_config having refused
 * a configuration with none. Each escaping helper serves one output syntax. Dates are passed in as
 * text, which changelog_date and release_date can supply.
 */
#include "tools/install_files.h"

#include <glib.h>

#include <cstdlib>
#include <ctime>
#include <utility>

#include "app/main_window.h"
#include "shell/app_id.h"
#include "shell/bridge_access.h"

namespace hv::tools {
namespace {

// A desktop entry's string value: no line breaks, backslashes doubled.
std::string entry_value(std::string_view text) {
  // Each character is looked at once, so a backslash added here is not escaped again. A raw line
  // break would end the value and make the rest of it a line of its own in the entry.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Exec's program, quoted when it holds a character the field reserves.
std::string exec_value(std::string_view program) {
  // A path with none of these characters goes out bare, as /usr/bin/app does; /opt/my app/run has
  // a space and is put in double quotes.
  if (program.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string_view::npos) return std::string(program);
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  // Two layers in this order, because a reader undoes them in reverse: the quoting of Exec first,
  // then the escapes of string values. A $ in the path becomes \$ and then \\$.
  return entry_value(quoted + "\"");
}

// One argument of Exec: quoted, and '%' doubled, as the field's rules say.
std::string exec_argument(std::string_view text) {
  // Quoted even when nothing in it needs it. The text a$b%20 comes out as "a\\$b%%20": the dollar
  // sign gets a backslash, which entry_value doubles, and the percent sign is doubled.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    // A single % would start a field code such as %u, and percent-encoded addresses are full of
    // them.
    if (c == '%') quoted += '%';
  }
  return entry_value(quoted + "\"");
}

// Escapes for element text and for attribute values in double quotes, the places metainfo uses it
// in; an apostrophe needs no escape in either. Going character by character keeps the & of an
// added entity from being escaped again.
std::string xml_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The start address as the window loads it, resolved the way the shell
// resolves it (as a URI reference against the program's own content origin):
// a web address stays as it is, a relative one names a page of the program's
// own content.
Result<std::string> start_address(const WindowConfig& window) {
  // The slash gives the base a root path, so that "a/b.html" resolves to that path directly under
  // the own origin.
  const std::string own = std::string(shell::kOwnOrigin) + "/";
  g_autoptr(GError) error = nullptr;
  g_autofree char* resolved =
      g_uri_resolve_relative(own.c_str(), window.url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!resolved)
    return Error{"the start address \"" + window.url + "\" cannot be resolved: " + error->message};
  // The returned string is a copy, since GLib's buffer is freed when this function ends.
  return std::string(resolved);
}

// "scheme://host[:port]" of an absolute address.
std::string origin_of(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return std::string(url);
  const auto end = url.find_first_of("/?#", separator + 3);
  return std::string(url.substr(0, end));
}

// What a search in the desktop's menu may name the app by, beside its name:
// the site's host and, for a host name (not an address), its own names (not
// "www", not the top level).
std::string keywords(const CheckedConfig& checked) {
  std::string out;
  const auto& window = checked.config.windows.front();
  if (window.url_type == "web") {
    if (auto host = shell::url_host(window.url); host && !host->empty()) {
      out += *host + ";";
      // Digits and dots alone mean an IPv4 address, a colon an IPv6 one. Their parts are no words
      // to search for, so `rest` stays empty and the loop does not run.
      const bool address =
          host->find_first_not_of("0123456789.") == std::string::npos || host->find(':') != std::string::npos;
      std::string_view rest = address ? std::string_view() : std::string_view(*host);
      for (auto dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        if (rest.substr(0, dot) != "www") out += std::string(rest.substr(0, dot)) + ";";
        rest.remove_prefix(dot + 1);
      }
    }
  }
  return entry_value(out) + "web;site;";
}

// The time of the build, or of SOURCE_DATE_EPOCH for a reproducible one, in
// UTC as strftime's `format` writes it.
std::string build_time(const char* format) {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) now = static_cast<std::time_t>(std::atoll(epoch));
  // Broken down as UTC, so that the result does not depend on the build machine's time zone and
  // changelog_date can write a fixed +0000.
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

}  // namespace

Result<CheckedConfig> check_config(std::string_view lumo_json, std::string_view shell_json,
                                   std::string_view links_json) {
  auto config = parse_lumo_config(lumo_json);
  if (!config) return Error{"lumo.json: " + config.error().message};
  auto settings = parse_shell_settings(shell_json);
  if (!settings) return Error{"shell.json: " + settings.error().message};
  if (!settings->product_name)
    return Error{"shell.json: package.productName is missing; the program needs it"};
  // Has to come before the first front(), which is undefined on an empty vector.
  if (config->windows.empty()) return Error{"lumo.json: at least one window configuration is required"};
  const auto& window = config->windows.front();
  if (window.url_type != "web" && window.url_type != "local") {
    return Error{"lumo.json: url_type \"" + window.url_type + "\" is neither web nor local"};
  }
  auto id = shell::application_id(settings->identifier);
  if (!id) return Error{"shell.json: " + id.error().message};
  auto links = parse_app_links(links_json);
  if (!links) return Error{"app_links.json: " + links.error().message};

  // `config`, `settings`, `id` and `links` are moved from here on; the code below reads `checked`
  // instead.
  CheckedConfig checked{.config = std::move(*config),
                        .settings = std::move(*settings),
                        .application_id = std::move(*id),
                        .product_name = {},
                        .links = std::move(*links),
                        .warnings = {}};
  // The optional is known to hold a name, as a missing one was refused above. It is copied once
  // the settings are in place.
  checked.product_name = *checked.settings.product_name;
  const auto resolved = start_address(checked.config.windows.front());
  if (!resolved) return Error{"lumo.json: " + resolved.error().message};
  const auto& address = *resolved;
  // Only the origin of the resolved address is tested, without path or query. A refusal is
  // recorded as a warning and the configuration is still returned.
  if (!shell::bridge_call_allowed(checked.settings.remote_access, kMainWindowLabel, origin_of(address))) {
    checked.warnings.push_back("no remoteDomainAccess rule of shell.json lets the window \"" +
                               std::string(kMainWindowLabel) + "\" use the bridge on the start address " +
                               address + ": the bridge, downloads and external links do nothing there");
  }
  return checked;
}

std::string desktop_entry(const CheckedConfig& checked, std::string_view program) {
  const auto exec = exec_value(program);
  std::string entry =
      "[Desktop Entry]\nType=Application\nName=" + entry_value(checked.product_name) + "\nExec=" + exec +
      " %u\nIcon=" + checked.application_id + "\nStartupWMClass=" + checked.application_id +
      "\nStartupNotify=true\nTerminal=false\nCategories=Network;\nKeywords=" + keywords(checked) + "\n";
  // The key is left out altogether when no scheme is handled. A handler for "mailto" adds
  // "x-scheme-handler/mailto;".
  if (!checked.links.scheme_handlers.empty()) {
    entry += "MimeType=";
    for (const auto& handler : checked.links.scheme_handlers)
      entry += "x-scheme-handler/" + handler.scheme + ";";
    entry += "\n";
  }
  const auto& shortcuts = checked.links.shortcuts;
  if (shortcuts.empty()) return entry;
  // Actions belongs to the main group, so it has to be written before the first [Desktop Action]
  // header. The ids listed here and the headers below are built from the same index and must stay
  // equal.
  entry += "Actions=";
  for (std::size_t i = 0; i < shortcuts.size(); ++i) entry += "shortcut-" + std::to_string(i) + ";";
  entry += "\n";
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    // An action starts the same program, with the shortcut's own address as a fixed argument in
    // place of %u.
    entry += "\n[Desktop Action shortcut-" + std::to_string(i) + "]\nName=" + entry_value(shortcuts[i].name) +
             "\nExec=" + exec + " " + exec_argument(shortcuts[i].url) + "\n";
  }
  return entry;
}

std::string metainfo(const CheckedConfig& checked, std::string_view release_date) {
  // check_config has resolved it once already.
  const auto resolved = start_address(checked.config.windows.front());
  const std::string address = resolved ? *resolved : std::string();
  // The product name stands in when the address yields no host, so that the summary and
  // description still read as sentences.
  const auto host = shell::url_host(address).value_or(checked.product_name);
  std::string homepage;
  // A local start address is no public page, so only a web one is given as homepage.
  if (checked.config.windows.front().url_type == "web") {
    homepage = "  <url type=\"homepage\">" + xml_text(address) + "</url>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<component type=\"desktop-application\">\n"
         "  <id>" +
         checked.application_id +
         "</id>\n"
         "  <metadata_license>FSFAP</metadata_license>\n"
         "  <project_license>LicenseRef-proprietary</project_license>\n"
         "  <name>" +
         xml_text(checked.product_name) +
         "</name>\n"
         "  <summary>The web site " +
         xml_text(host) +
         " as a desktop application</summary>\n"
         "  <description>\n"
         "    <p>Shows the web site " +
         xml_text(host) +
         " in a window of its own, with its own icon and launcher entry. Downloads go into the Downloads "
         "folder, and the window remembers its size and place.</p>\n"
         "  </description>\n"
         "  <launchable type=\"desktop-id\">" +
         checked.application_id + ".desktop</launchable>\n" + homepage +
         "  <content_rating type=\"oars-1.1\"/>\n"
         "  <releases>\n"
         "    <release version=\"" +
         xml_text(checked.settings.version) + "\" date=\"" + std::string(release_date) +
         "\"/>\n"
         "  </releases>\n"
         "</component>\n";
}

// The literal +0000 is right only because build_time formats UTC.
std::string changelog_date() { return build_time("%a, %d %b %Y %H:%M:%S +0000"); }

std::string release_date() { return build_time("%Y-%m-%d"); }

std::string debian_changelog(const CheckedConfig& checked, std::string_view package,
                             std::string_view maintainer, std::string_view date) {
  // The layout is fixed by Debian's changelog format: two spaces before the change, one before the
  // dashes, and exactly two between maintainer and date.
  return std::string(package) + " (" + checked.settings.version + ") unstable; urgency=medium\n\n  * " +
         checked.product_name + " " + checked.settings.version + ".\n\n -- " + std::string(maintainer) +
         "  " + std::string(date) + "\n";
}

}  // namespace hv::tools
