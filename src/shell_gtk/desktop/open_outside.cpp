/*
 * Checks an address in steps, from its raw bytes through GLib's parser to its scheme and host, and
 * gives what passes to GIO to launch. The first check that fails decides the error text. The plain
 * yes-or-no question and the launch share this one check, so they cannot disagree. A refused
 * address reaches the callback before open_outside returns, a launched one later, when GIO has
 * finished.
 */
#include "shell_gtk/desktop/open_outside.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/callback_guard.h"
#include "base/utf8.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {
namespace {

// Longer addresses are no link a user meant to follow; browsers and mail
// programs cap them too.
constexpr std::size_t kMaxLength = 32768;

// What a host may hold: a name's letters, digits and punctuation, an address
// in brackets, and the UTF-8 of an international name; never a space, and no
// percent escape that could stand for one.
bool host_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalnum(byte) ||
         std::string_view("-._~!$&'()*+,;=:[]").find(c) != std::string_view::npos;
}

}  // namespace

Result<std::string> outside_address(const std::string& url) {
  const auto refused = [&url](const std::string& why) {
    return Error{"refusing to open " + abbreviate(url) + " outside: " + why};
  };
  if (url.size() > kMaxLength) return refused("the address is longer than 32768 bytes");
  // This runs on the raw bytes before parsing, and so also refuses a NUL inside the string, at
  // which c_str() below would cut the address short.
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return refused("the address holds control characters");
  }
  g_autoptr(GError) error = nullptr;
  g_autoptr(GUri) parsed =
      g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), &error);
  if (!parsed) return refused(error->message);
  constexpr std::array<std::string_view, 4> kSchemes = {"http", "https", "mailto", "tel"};
  const auto scheme = ascii_lower(g_uri_get_scheme(parsed));
  if (std::ranges::find(kSchemes, scheme) == kSchemes.end()) {
    return refused("only http, https, mailto and tel addresses are opened");
  }
  const char* host = g_uri_get_host(parsed);
  if ((scheme == "http" || scheme == "https") && (!host || *host == '\0')) {
    return refused("a web address needs a host");
  }
  // A mailto or tel address usually has no host and skips this check.
  if (host && !std::ranges::all_of(std::string_view(host), host_character)) {
    return refused("the host holds characters no host name has");
  }
  GMallocPtr<char> normal(g_uri_to_string(parsed));
  return std::string(normal.get());
}

bool may_open_outside(const std::string& url) { return outside_address(url).ok(); }

void open_outside(const std::string& url, std::function<void(Result<void>)> done) {
  auto address = outside_address(url);
  if (!address) return done(address.error());
  using Done = std::function<void(Result<void>)>;
  g_app_info_launch_default_for_uri_async(
      address->c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes back the callback allocated at the call, so it is freed on success and failure
        // alike.
        std::unique_ptr<Done> pending(static_cast<Done*>(data));
        guard_callback("opening an address outside", [&] {
          g_autoptr(GError) error = nullptr;
          if (g_app_info_launch_default_for_uri_finish(result, &error)) {
            (*pending)(Result<void>{});
          } else {
            (*pending)(Error{std::string("can't open the address outside: ") + error->message});
          }
        });
      },
      new Done(std::move(done)));
}

}  // namespace hv::shell::gtk
