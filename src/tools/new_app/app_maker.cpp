/*
 * Derives a new app's configuration from the documents inside an existing program file and packs
 * it, with freshly scaled icons, into a section for a copy of that program. make_app settles the
 * name and then the identifier, edits the parsed lumo.json and shell.json, and writes them out as
 * text. That same text goes through check_config and into the section, so what was checked is what
 * the app will carry. Failures come back as errors, and nothing is written to disk here.
 */
#include "tools/new_app/app_maker.h"

#include <glib.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/config_section.h"
#include "shell/bridge_access.h"
#include "tools/icon_theme.h"

namespace hv::tools {
namespace {

using Json = nlohmann::ordered_json;
// Entries under this prefix are named by their size in pixels, which make_app reads back from the
// name.
constexpr std::string_view kWindowIconPrefix = "window_icon/";

// Lower-case letters and digits of `text`, runs of anything else as one '-'.
std::string slug(std::string_view text) {
  // "Foo & Bar 2!" gives "foo-bar-2": the three characters between the words leave one dash, and
  // the dash made by the final sign is dropped below. Text with no ASCII letter or digit gives an
  // empty string, which the callers have to expect.
  std::string out;
  for (char c : ascii_lower(text)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// Reads one JSON document out of the program file. The parser's exception is turned into an Error
// here, so that a missing and an unreadable document get messages of their own. The ordered JSON
// type keeps the keys in the order of the source.
Result<Json> document(const ProgramFile& source, std::string_view name) {
  auto text = source.entry(name);
  if (!text) return Error{"the program has no " + std::string(name) + " in its configuration"};
  try {
    return Json::parse(*text);
  } catch (const Json::exception& error) {
    return Error{"the program's " + std::string(name) + " cannot be read: " + error.what()};
  }
}

// One bridge access rule per own host, as the build's documents have theirs.
Json access_rules(const Site& site, const std::string& start_url) {
  Json rules = Json::array();
  std::vector<std::string> seen;
  // The start address always takes part, the scope only if the site has one; an address that does
  // not parse or has no host adds no rule.
  for (const auto& url : {std::optional<std::string>(start_url), site.scope}) {
    if (!url) continue;
    g_autoptr(GUri) uri = g_uri_parse(url->c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri || !g_uri_get_host(uri)) continue;
    const std::string scheme = ascii_lower(g_uri_get_scheme(uri)), host = ascii_lower(g_uri_get_host(uri));
    // Start address and scope often share a host, which then gets a single rule. The scheme
    // counts: http and https on one host make two. Path and port do not.
    if (std::ranges::find(seen, scheme + "://" + host) != seen.end()) continue;
    seen.push_back(scheme + "://" + host);
    rules.push_back(Json{{"scheme", scheme},
                         {"domain", host},
                         {"windows", {"lumo"}},
                         {"enablePageBridge", true},
                         {"addOns", Json::array()}});
  }
  return rules;
}

// Two tables of site style adjustments as one; both are JSON arrays.
std::string joined_tables(std::string_view first, std::string_view second) {
  // Works on the text without parsing it, taking what lies between the first [ and the last ], so
  // nested arrays survive. A table that is blank inside counts as empty.
  const auto inner = [](std::string_view table) {
    const auto open = table.find('['), close = table.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
      return std::string();
    std::string body(table.substr(open + 1, close - open - 1));
    return body.find_first_not_of(" \t\r\n") == std::string::npos ? std::string() : body;
  };
  // The comma is added only between two non-empty bodies: [1] and [2] give [1,2], while [] and [2]
  // give [2].
  const auto a = inner(first), b = inner(second);
  return "[" + a + (a.empty() || b.empty() ? "" : ",") + b + "]";
}

}  // namespace

std::string default_identifier(const std::string& start_url, const std::string& name) {
  // The host's labels, last first.
  std::vector<std::string> reversed;
  g_autoptr(GUri) uri = g_uri_parse(start_url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  std::string host = uri && g_uri_get_host(uri) ? ascii_lower(g_uri_get_host(uri)) : "app";
  // An address is no name to reverse: it stays whole, as one element.
  if (g_hostname_is_ip_address(host.c_str())) {
    std::string element = "ip-";
    for (char c : host) element += (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ? c : '-';
    host = element;
  }
  for (auto& c : host) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) c = '-';
  }
  // Walks from the end to the front, `end` being the position just past the current label. Empty
  // labels, as from a trailing dot, are skipped. With no dot left `end` becomes npos and the loop
  // stops; the test for 0 keeps `end - 1` from wrapping around.
  for (std::size_t end = host.size(); end != std::string::npos && end > 0;) {
    const auto dot = host.rfind('.', end - 1);
    const auto start = dot == std::string::npos ? 0 : dot + 1;
    if (end > start) reversed.push_back(host.substr(start, end - start));
    end = dot;
  }
  // The port is -1 when the address names none. Including it keeps two sites on one host apart.
  if (uri && g_uri_get_port(uri) > 0) reversed.push_back(std::to_string(g_uri_get_port(uri)));
  if (const auto name_part = slug(name); !name_part.empty()) reversed.push_back(name_part);
  // Makes sure the result has at least two elements and so a dot: localhost with a name that slugs
  // to nothing gives localhost.app.
  if (reversed.size() < 2) reversed.push_back("app");
  std::string id;
  for (const auto& element : reversed) id += (id.empty() ? "" : ".") + element;
  return id;
}

Result<NewApp> make_app(const Options& options, const Site& site, const ProgramFile& source,
                        const IconImage& icon, const std::optional<std::string>& own_styles) {
  auto lumo = document(source, "lumo.json");
  if (!lumo) return lumo.error();
  auto shell = document(source, "shell.json");
  if (!shell) return shell.error();
  const std::string name = options.name.value_or(site.name.value_or(""));
  auto checked_name = checked_text(options.name ? "--name" : "the site's name", name, 100);
  if (!checked_name) {
    if (options.name) return checked_name.error();
    return Error{"the site gives no name an app can have (" + checked_name.error().message +
                 "); give one with --name"};
  }
  // Uses the final name, so giving --name also changes the default identifier.
  const std::string identifier = options.id.value_or(default_identifier(site.start_url, name));
  if (auto id =
          checked_identifier(options.id ? "--id" : "the identifier made from the site's address", identifier);
      !id)
    return Error{id.error().message + (options.id ? "" : "; give one with --id")};

  // The JSON library throws when a value is not of the type an access expects, or when at(0) finds
  // no window; all of that ends as one error below.
  try {
    // A copy of the first window keeps the settings not overridden here. It then becomes the only
    // window, whatever others the source had.
    auto window = (*lumo)["windows"].at(0);
    window["url"] = site.start_url;
    window["url_type"] = "web";
    if (options.width) window["width"] = *options.width;
    if (options.height) window["height"] = *options.height;
    (*lumo)["windows"] = Json::array({window});
    for (const char* platform : {"macos", "linux", "windows"}) {
      // The user agent is replaced only on request and otherwise stays the source's; the menu
      // setting is written each time.
      if (options.user_agent) (*lumo)["user_agent"][platform] = *options.user_agent;
      (*lumo)["menu"][platform] = options.menu;
    }
    (*shell)["package"]["productName"] = name;
    (*shell)["shell"]["bundle"]["identifier"] = identifier;
    (*shell)["shell"]["bundle"]["icon"] = Json::array({"icon.png"});
    (*shell)["shell"]["systemTray"]["iconPath"] = "icon.png";
    (*shell)["shell"]["security"]["remoteDomainAccess"] = access_rules(site, site.start_url);
  } catch (const Json::exception& error) {
    return Error{std::string("the program's configuration documents are not as expected: ") + error.what()};
  }
  // Both lists are present even when the site declares no links.
  Json links{{"shortcuts", Json::array()}, {"protocol_handlers", Json::array()}};
  for (const auto& shortcut : site.shortcuts)
    links["shortcuts"].push_back({{"name", shortcut.name}, {"url", shortcut.url}});
  for (const auto& handler : site.protocol_handlers) {
    links["protocol_handlers"].push_back({{"scheme", handler.scheme}, {"url", handler.url}});
  }
  const std::string lumo_text = lumo->dump(2) + "\n", shell_text = shell->dump(2) + "\n",
                    links_text = links.dump(2) + "\n";

  // The program's own reader, as the build checks the documents.
  auto checked = check_config(lumo_text, shell_text, links_text);
  if (!checked) return Error{"the new configuration is refused: " + checked.error().message};

  NewApp app{.checked = std::move(*checked), .package = slug(name), .section = {}, .theme_icons = {}};
  // A Debian package name needs at least two characters. The name "X" gives only "x", so the
  // identifier is used: org.example.x becomes org-example-x.
  if (app.package.size() < 2) app.package = slug(identifier);
  std::vector<std::pair<std::string, std::string>> entries = {
      {"lumo.json", lumo_text},
      {"shell.json", shell_text},
      {"site_styles.json",
       joined_tables(source.entry("site_styles.json").value_or("[]"), own_styles.value_or("[]"))},
      {"app_links.json", links_text}};
  // Of the source's entries only the window icons are remade; the documents above replace theirs,
  // and no other entry is carried over.
  for (const auto& [entry, data] : source.entries()) {
    if (!entry.starts_with(kWindowIconPrefix)) continue;
    // "window_icon/48.png" gives "48": the prefix is 12 characters long and the dot stands at 14,
    // so two characters are taken.
    const std::string pixels(
        entry.substr(kWindowIconPrefix.size(), entry.find('.') - kWindowIconPrefix.size()));
    auto png = icon.png(std::atoi(pixels.c_str()));
    if (!png) return png.error();
    entries.emplace_back(std::string(entry), std::move(*png));
  }
  // These go beside the section and not into it, so they take none of its capacity.
  for (int pixels : kThemeIconSizes) {
    auto png = icon.png(pixels);
    if (!png) return png.error();
    app.theme_icons.emplace_back(pixels, std::move(*png));
  }
  // The source's capacity is the limit, as the section has to fit where the copied program keeps
  // its own.
  auto section = config_section::pack(entries, source.capacity());
  if (!section) return Error{"the app does not fit in its program file: " + section.error().message};
  app.section = std::move(*section);
  return app;
}

}  // namespace hv::tools
