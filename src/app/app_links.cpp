/*
 * Turns the app's link configuration into records and decides where an incoming address is shown.
 * parse_app_links fills the shortcuts and scheme handlers; route_address takes such handlers and
 * compares their schemes with the address's own, both in lower case. The app's own web pages are
 * tested first, then the handlers, and whatever is left goes to the browser unchanged.
 */
#include "app/app_links.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/json/record.h"
#include "shell/bridge_access.h"

namespace hv {
namespace {

// encodeURIComponent's escaping: all but letters, digits and -_.!~*'().
std::string component(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, because a plain char may be negative for bytes above 0x7F and would then give a
    // negative index into kDigits. Each byte is escaped by itself, so a two-byte UTF-8 character
    // C3 A9 becomes %C3%A9.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
  }
  return out;
}

std::string scheme_of(std::string_view address) {
  const auto colon = address.find(':');
  return colon == std::string_view::npos ? std::string() : ascii_lower(address.substr(0, colon));
}

// The schemes of the HTML standard's safelist for registerProtocolHandler.
constexpr std::string_view kSafelisted[] = {"bitcoin", "ftp",         "ftps",   "geo",    "im",   "irc",
                                            "ircs",    "magnet",      "mailto", "matrix", "mms",  "news",
                                            "nntp",    "openpgp4fpr", "sftp",   "sip",    "sms",  "smsto",
                                            "ssh",     "tel",         "urn",    "webcal", "wtai", "xmpp"};

}  // namespace

bool is_registrable_scheme(std::string_view scheme) {
  if (scheme.starts_with("web+")) {
    const auto rest = scheme.substr(4);
    // The emptiness test is needed because all_of is true for an empty range, which would let a
    // bare "web+" through.
    return !rest.empty() && std::ranges::all_of(rest, [](char c) { return c >= 'a' && c <= 'z'; });
  }
  return std::ranges::find(kSafelisted, scheme) != std::end(kSafelisted);
}

Result<AppLinks> parse_app_links(std::string_view json) {
  if (json.find_first_not_of(" \t\r\n") == std::string_view::npos) return AppLinks{};
  return json::decode<AppLinks>(json, [](json::Reader& reader, AppLinks& links) {
    json::read_record(
        reader, "struct AppLinks",
        {{"shortcuts",
          [&](json::Reader& r) {
            json::read_array(r, [&](json::Reader& element) {
              AppShortcut shortcut;
              json::read_record(element, "struct AppShortcut",
                                {{"name", [&](json::Reader& e) { shortcut.name = e.read_string(); }},
                                 {"url", [&](json::Reader& e) { shortcut.url = e.read_string(); }}});
              links.shortcuts.push_back(std::move(shortcut));
            });
          }},
         {"protocol_handlers", [&](json::Reader& r) {
            json::read_array(r, [&](json::Reader& element) {
              SchemeHandler handler;
              // The scheme is lowered here since route_address compares it by plain equality with
              // the lowered result of scheme_of.
              json::read_record(
                  element, "struct SchemeHandler",
                  {{"scheme", [&](json::Reader& e) { handler.scheme = ascii_lower(e.read_string()); }},
                   {"url", [&](json::Reader& e) { handler.url = e.read_string(); }}});
              links.scheme_handlers.push_back(std::move(handler));
            });
          }}});
  });
}

RoutedAddress route_address(std::string_view address, const std::vector<std::string>& own_hosts,
                            const std::vector<SchemeHandler>& handlers) {
  const auto scheme = scheme_of(address);
  if ((scheme == "http" || scheme == "https") && shell::is_own_address(address, own_hosts)) {
    return {AddressRoute::Show, std::string(address)};
  }
  const auto handler =
      std::ranges::find_if(handlers, [&](const SchemeHandler& known) { return known.scheme == scheme; });
  // An address without a colon has an empty scheme; without the first test it would match a
  // handler whose configured scheme is empty.
  if (!scheme.empty() && handler != handlers.end()) {
    std::string url = handler->url;
    // Only the first "%s" is replaced, and a handler page without one is shown as it stands. With
    // "/call?to=%s", the address tel:+1 gives "/call?to=tel%3A%2B1".
    if (const auto at = url.find("%s"); at != std::string::npos) url.replace(at, 2, component(address));
    return {AddressRoute::Show, std::move(url)};
  }
  return {AddressRoute::Browser, std::string(address)};
}

}  // namespace hv
