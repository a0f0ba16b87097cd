/*
 * Scans a page's HTML and a web app manifest and gathers what they say into one Site. read_page
 * goes first, filling in the page's address, title, icons and manifest address; read_manifest then
 * works on the same Site, since it compares origins with page_url and leaves start_url as it was
 * when the manifest gives none of its own. Both pass addresses through resolved_url, and origin_of
 * gives the form in which origins are compared. The HTML side is a forgiving search for tags, not
 * a full parser. The manifest is collected into locals first, so a failed read leaves the Site
 * untouched.
 */
#include "tools/new_app/site.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <ranges>

#include "app/app_links.h"
#include "base/ascii.h"
#include "base/json/reader.h"

namespace hv::tools {
namespace {

std::string lower(std::string_view text) { return ascii_lower(text); }

// Text of HTML with its character references (the common named ones and
// numeric ones) replaced.
std::string html_text(std::string_view text) {
  // One pass over the text: what a reference turns into is not looked at again, so "&amp;lt;"
  // gives "&lt;" and not "<".
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '&') {
      out += text[at];
      continue;
    }
    const auto end = text.find(';', at);
    // A ';' more than 10 bytes on does not belong to this '&', as in "Tom & Jerry; friends". Only
    // the '&' is written and the scan goes on with the next character, so the text after it is
    // kept.
    if (end == std::string_view::npos || end - at > 10) {
      out += '&';
      continue;
    }
    const auto name = text.substr(at + 1, end - at - 1);
    static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::optional<std::string> replaced;
    for (const auto& [entity, value] : kNamed) {
      if (name == entity) replaced = std::string(value);
    }
    if (!replaced && name.size() > 1 && name[0] == '#') {
      // "&#x41;" has the name "#x41": two characters are dropped and "41" is read in base 16,
      // giving 65, "A". "&#65;" drops one and reads base 10, to the same end.
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* digits_end = nullptr;
      const auto code = std::strtoul(digits.c_str(), &digits_end, hex ? 16 : 10);
      // The digits must be used up to their end. The upper bound is tested before the cast to the
      // 32-bit gunichar, which could otherwise cut a huge number down to a valid one;
      // g_unichar_validate then refuses surrogates.
      if (!digits.empty() && *digits_end == '\0' && code > 0 && code <= 0x10FFFF &&
          g_unichar_validate(static_cast<gunichar>(code))) {
        // g_unichar_to_utf8 writes up to 6 bytes and no closing NUL, so the string is built from
        // the length it returns.
        char utf8[6];
        replaced =
            std::string(utf8, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(code), utf8)));
      }
    }
    if (!replaced) {
      out += '&';
      continue;
    }
    out += *replaced;
    // Stands on the ';' so that the loop's own step moves past it.
    at = end;
  }
  return out;
}

// White space runs as one blank, none at the ends.
std::string collapsed(std::string_view text) {
  // A blank is added only after a character that is none, so "  My\n  App " gives "My App", and
  // text of white space alone gives an empty string.
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The attributes of the tag whose name ends at `at` (names in lower case),
// and the offset after its '>'.
std::pair<std::vector<std::pair<std::string, std::string>>, std::size_t> tag_attributes(std::string_view html,
                                                                                        std::size_t at) {
  std::vector<std::pair<std::string, std::string>> attributes;
  while (at < html.size()) {
    while (at < html.size() && (g_ascii_isspace(html[at]) || html[at] == '/')) ++at;
    if (at >= html.size() || html[at] == '>') break;
    const auto name_start = at;
    while (at < html.size() && !g_ascii_isspace(html[at]) && html[at] != '=' && html[at] != '>' &&
           html[at] != '/')
      ++at;
    std::string name = lower(html.substr(name_start, at - name_start));
    while (at < html.size() && g_ascii_isspace(html[at])) ++at;
    std::string value;
    if (at < html.size() && html[at] == '=') {
      ++at;
      while (at < html.size() && g_ascii_isspace(html[at])) ++at;
      if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
        const char quote = html[at];
        const auto end = html.find(quote, at + 1);
        // A quote that is never closed takes the rest of the text as its value; `at` then lies
        // past the end and the loop stops.
        const auto stop = end == std::string_view::npos ? html.size() : end;
        value = html.substr(at + 1, stop - at - 1);
        at = stop + 1;
      } else {
        const auto start = at;
        while (at < html.size() && !g_ascii_isspace(html[at]) && html[at] != '>') ++at;
        value = html.substr(start, at - start);
      }
    }
    // A stray '=' gives an empty name; its value has been read past and is dropped here.
    // References are replaced in the value, so an "&amp;" in an href is a plain '&' before the
    // address is resolved.
    if (!name.empty()) attributes.emplace_back(std::move(name), html_text(value));
  }
  // For a tag without a '>' this offset lies beyond the end of `html`, so it must be checked
  // against the size before use.
  return {std::move(attributes), at + 1};
}

// The first of two attributes with the same name wins. A missing attribute and an empty one both
// give an empty string.
std::string attribute(const std::vector<std::pair<std::string, std::string>>& attributes,
                      std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return value;
  }
  return {};
}

// Only the words of the list are folded, so `word` must be given in lower case.
bool has_word(std::string_view list, std::string_view word) {
  for (auto token : std::views::split(list, ' ')) {
    if (lower(std::string_view(token.begin(), token.end())) == word) return true;
  }
  return false;
}

// The largest square size of a "sizes" list ("48x48 96x96", "any"), and
// whether any size given is square.
void read_sizes(std::string_view sizes, SiteIcon& icon) {
  // "48x48 96x96" gives size 96 and square; "any" is square but leaves the size alone; "128x64" by
  // itself is not square and leaves the size alone too.
  bool any_given = false, any_square = false;
  for (auto token : std::views::split(sizes, ' ')) {
    const auto text = lower(std::string_view(token.begin(), token.end()));
    if (text.empty()) continue;
    any_given = true;
    if (text == "any") {
      any_square = true;
      continue;
    }
    const auto x = text.find('x');
    if (x == std::string::npos) continue;
    const int width = std::atoi(text.substr(0, x).c_str()), height = std::atoi(text.substr(x + 1).c_str());
    if (width == height && width > 0) {
      any_square = true;
      icon.size = std::max(icon.size, width);
    }
  }
  // With no size given nothing speaks against the icon, so it counts as square.
  icon.square = !any_given || any_square;
}

}  // namespace

std::optional<std::string> resolved_url(const std::string& base, std::string_view reference) {
  const std::string trimmed = collapsed(reference);
  // An empty reference would resolve to the base itself, so a link without an href would pass for
  // one to the page. It has to stop here.
  if (trimmed.empty()) return std::nullopt;
  // G_URI_FLAGS_ENCODED keeps percent escapes as they were written, so "%2F" does not turn into a
  // path separator.
  g_autoptr(GError) error = nullptr;
  g_autofree char* joined =
      g_uri_resolve_relative(base.c_str(), trimmed.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!joined) return std::nullopt;
  g_autofree char* scheme = g_uri_parse_scheme(joined);
  // Drops "data:", "javascript:" and other schemes, which resolve without an error.
  if (!scheme || (lower(scheme) != "http" && lower(scheme) != "https")) return std::nullopt;
  std::string out = joined;
  // The fragment is cut off: "page#top" ends as "page".
  if (const auto hash = out.find('#'); hash != std::string::npos) out.erase(hash);
  return out;
}

std::optional<std::string> origin_of(const std::string& url) {
  g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri || !g_uri_get_host(uri)) return std::nullopt;
  const std::string scheme = lower(g_uri_get_scheme(uri));
  int port = g_uri_get_port(uri);
  // GLib gives -1 when no port is written. Filling in the default makes an https address with
  // ":443" and one without it the same origin.
  if (port < 0) port = scheme == "https" ? 443 : 80;
  return scheme + "://" + lower(g_uri_get_host(uri)) + ":" + std::to_string(port);
}

Site read_page(std::string_view html, const std::string& page_url) {
  Site site;
  site.page_url = page_url;
  site.start_url = page_url;
  std::string base = page_url;
  std::vector<SiteIcon> touch_icons, icons;
  // Tags are searched in the folded text but values are cut from `html` at the same offsets, so
  // folding must keep the length in bytes.
  const std::string folded = lower(html);
  // The search goes on one byte after each '<', not after the tag's end, so the end offsets from
  // tag_attributes go unused.
  for (std::size_t at = folded.find('<'); at != std::string::npos; at = folded.find('<', at + 1)) {
    auto starts = [&](std::string_view tag) {
      // The name must be followed by white space, '>' or '/', so "<basefont" is not taken for
      // "<base". The size test comes before the look at that character, which may lie beyond the
      // text.
      return folded.compare(at + 1, tag.size(), tag) == 0 && at + 1 + tag.size() < folded.size() &&
             (g_ascii_isspace(folded[at + 1 + tag.size()]) || folded[at + 1 + tag.size()] == '>' ||
              folded[at + 1 + tag.size()] == '/');
    };
    if (starts("title") && !site.name) {
      const auto open_end = folded.find('>', at);
      const auto close = folded.find("</title", open_end);
      // A missing '>' makes the second search fail as well; both offsets are checked before the
      // title is cut out.
      if (open_end == std::string::npos || close == std::string::npos) continue;
      // References are replaced before blanks are collapsed, so a title of "&nbsp;" counts as
      // empty and a later one can still be taken.
      auto title = collapsed(html_text(html.substr(open_end + 1, close - open_end - 1)));
      if (!title.empty()) site.name = std::move(title);
    } else if (starts("base")) {
      const auto [attributes, end] = tag_attributes(html, at + 5);
      // Resolved against the page's address, not an earlier base, and used only for the links that
      // come after it.
      if (auto href = resolved_url(page_url, attribute(attributes, "href"))) base = *href;
    } else if (starts("link")) {
      // The 5 is the '<' and the four letters of the name, so reading starts right behind it.
      const auto [attributes, end] = tag_attributes(html, at + 5);
      const auto rel = attribute(attributes, "rel");
      auto href = resolved_url(base, attribute(attributes, "href"));
      if (!href) continue;
      // The first manifest link is kept. The same link may also carry an icon word, so the tests
      // below still run.
      if (has_word(rel, "manifest") && !site.manifest_url) site.manifest_url = *href;
      const bool touch = has_word(rel, "apple-touch-icon") || has_word(rel, "apple-touch-icon-precomposed");
      // A link with both a touch word and "icon" goes into the touch icons only.
      if (touch || has_word(rel, "icon")) {
        SiteIcon icon{.url = *href, .type = lower(attribute(attributes, "type")), .size = 0, .square = true};
        read_sizes(attribute(attributes, "sizes"), icon);
        (touch ? touch_icons : icons).push_back(std::move(icon));
      }
    } else if (folded.compare(at + 1, 5, "/head") == 0 || starts("body")) {
      // A title or icon of the body is no longer the page's.
      if (site.name) break;
    }
  }
  site.touch_icons = std::move(touch_icons);
  site.link_icons = std::move(icons);
  return site;
}

namespace {

std::optional<std::string> string_member(json::Reader& reader) {
  if (reader.peek() != json::Kind::String) {
    // The value is consumed even when it is of the wrong type, so that the reader stands at the
    // next key afterwards.
    reader.skip_value();
    return std::nullopt;
  }
  return reader.read_string();
}

// Reads an array of objects, calling `member(key)` for each member of each.
template <class Member, class Done>
void read_objects(json::Reader& reader, Member member, Done done) {
  // `member` must read or skip exactly one value for each key. `done` runs at the end of each
  // object, where the caller uses what it gathered and clears it; elements that are no objects are
  // skipped without it.
  if (reader.peek() != json::Kind::Array) {
    reader.skip_value();
    return;
  }
  reader.begin_array("an array");
  while (reader.next_element()) {
    if (reader.peek() != json::Kind::Object) {
      reader.skip_value();
      continue;
    }
    reader.begin_object("an object");
    json::Key key;
    while (reader.next_key(key)) member(std::string(key.name));
    done();
  }
}

}  // namespace

Result<void> read_manifest(std::string_view text, const std::string& manifest_url, Site& site) {
  json::Reader reader(text);
  // A reader that has already failed is let through, so that broken JSON is reported below with
  // the reader's own message and not as a wrong type.
  if (reader.peek() != json::Kind::Object && !reader.failed()) {
    return Error{"the manifest " + manifest_url + " is not a JSON object"};
  }
  std::optional<std::string> name, short_name, start_url, scope;
  std::vector<SiteIcon> icons;
  std::vector<Shortcut> shortcuts;
  std::vector<ProtocolHandler> handlers;
  reader.begin_object("an object");
  json::Key key;
  while (reader.next_key(key)) {
    const std::string member(key.name);
    if (member == "name") {
      name = string_member(reader);
    } else if (member == "short_name") {
      short_name = string_member(reader);
    } else if (member == "start_url") {
      start_url = string_member(reader);
    } else if (member == "scope") {
      scope = string_member(reader);
    } else if (member == "icons") {
      SiteIcon icon;
      std::optional<std::string> src, sizes, type, purpose;
      read_objects(
          reader,
          [&](const std::string& field) {
            // An unknown field also picks `purpose` here, but the slot is written only after the
            // test below, so it cannot overwrite one.
            auto& slot = field == "src" ? src : field == "sizes" ? sizes : field == "type" ? type : purpose;
            if (field == "src" || field == "sizes" || field == "type" || field == "purpose") {
              slot = string_member(reader);
            } else {
              reader.skip_value();
            }
          },
          [&] {
            auto url = src ? resolved_url(manifest_url, *src) : std::nullopt;
            // Icons only for a monochrome or masked shape are no launcher icons.
            const bool for_any = !purpose || has_word(*purpose, "any") || collapsed(*purpose).empty();
            // A purpose of "maskable any" is kept, "maskable" alone is dropped, and a missing or
            // blank one counts as "any".
            if (url && for_any) {
              SiteIcon found{.url = *url, .type = lower(type.value_or("")), .size = 0, .square = true};
              read_sizes(sizes.value_or(""), found);
              icons.push_back(std::move(found));
            }
            // These variables outlive the object: without the reset an icon that gives no sizes
            // would take those of the icon before it.
            src.reset(), sizes.reset(), type.reset(), purpose.reset();
          });
    } else if (member == "shortcuts") {
      std::optional<std::string> shortcut_name, shortcut_short, url;
      read_objects(
          reader,
          [&](const std::string& field) {
            if (field == "name")
              shortcut_name = string_member(reader);
            else if (field == "short_name")
              shortcut_short = string_member(reader);
            else if (field == "url")
              url = string_member(reader);
            else
              reader.skip_value();
          },
          [&] {
            auto resolved = url ? resolved_url(manifest_url, *url) : std::nullopt;
            // The short name stands in only when the name is missing or is no string.
            auto label = shortcut_name ? shortcut_name : shortcut_short;
            if (resolved && label && !collapsed(*label).empty())
              shortcuts.push_back({collapsed(*label), *resolved});
            shortcut_name.reset(), shortcut_short.reset(), url.reset();
          });
    } else if (member == "protocol_handlers") {
      std::optional<std::string> protocol, url;
      read_objects(
          reader,
          [&](const std::string& field) {
            if (field == "protocol")
              protocol = string_member(reader);
            else if (field == "url")
              url = string_member(reader);
            else
              reader.skip_value();
          },
          [&] {
            // "%s" is no escape an address may hold: it is kept aside while the address is resolved.
            constexpr std::string_view kPlaceholder = "harbovane-address-placeholder";
            std::optional<std::string> resolved;
            if (url && url->find("%s") != std::string::npos) {
              std::string held = *url;
              // "open?u=%s" is resolved as "open?u=harbovane-address-placeholder", and the "%s" is
              // put back afterwards.
              held.replace(held.find("%s"), 2, kPlaceholder);
              resolved = resolved_url(manifest_url, held);
              if (resolved && resolved->find(kPlaceholder) != std::string::npos) {
                resolved->replace(resolved->find(kPlaceholder), kPlaceholder.size(), "%s");
              } else {
                // The placeholder can get lost, for example in a fragment, which resolved_url cuts
                // off. A handler with no place for the address is of no use, so it is dropped.
                resolved.reset();
              }
            }
            const auto scheme = lower(protocol.value_or(""));
            if (resolved && is_registrable_scheme(scheme) && resolved->find("%s") != std::string::npos) {
              handlers.push_back({scheme, *resolved});
            }
            protocol.reset(), url.reset();
          });
    } else {
      reader.skip_value();
    }
  }
  reader.end_document();
  // Errors are looked at once, after the whole text and before `site` is changed.
  if (reader.failed())
    return Error{"the manifest " + manifest_url + " is not JSON: " + reader.error()->message};

  const auto page_origin = origin_of(site.page_url);
  if (auto chosen = name ? name : short_name; chosen && !collapsed(*chosen).empty())
    site.name = collapsed(*chosen);
  // A start address of another origin than the page's is not the site's own.
  if (auto start = start_url ? resolved_url(manifest_url, *start_url) : std::nullopt;
      start && origin_of(*start) == page_origin) {
    site.start_url = *start;
  }
  if (auto resolved = scope ? resolved_url(manifest_url, *scope) : std::nullopt) site.scope = *resolved;
  site.manifest_icons = std::move(icons);
  // Taken only now, when the start address is settled: it is the manifest's if that was accepted,
  // else the page's.
  const auto start_origin = origin_of(site.start_url);
  auto own = [&](std::string url) {
    // A handler's "%s" is no escape the address parser takes.
    if (const auto at = url.find("%s"); at != std::string::npos) url.replace(at, 2, "s");
    const auto origin = origin_of(url);
    // An address is the site's own when it shares the origin of the start address or that of the
    // scope.
    return origin == start_origin || (site.scope && origin == origin_of(*site.scope));
  };
  for (auto& shortcut : shortcuts) {
    if (own(shortcut.url)) site.shortcuts.push_back(std::move(shortcut));
  }
  for (auto& handler : handlers) {
    // The first handler of a scheme wins: of two for "mailto" the second finds the first already
    // in the list and is left out.
    if (own(handler.url) && std::ranges::none_of(site.protocol_handlers, [&](const auto& known) {
          return known.scheme == handler.scheme;
        })) {
      site.protocol_handlers.push_back(std::move(handler));
    }
  }
  return {};
}

}  // namespace hv::tools
