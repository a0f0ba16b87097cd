/*
 * Hands an address to the desktop's default handler if its scheme is one of four. The outcome goes
 * to done: within the call itself for a refused address, otherwise later, from GIO's callback.
 */
#include "shell_gtk/open_outside.h"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/callback_guard.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

bool may_open_outside(const std::string& url) {
  GMallocPtr<char> scheme(g_uri_parse_scheme(url.c_str()));
  // Text without a scheme, such as a relative path, is refused.
  if (!scheme) return false;
  constexpr std::array<std::string_view, 4> kSchemes = {"http", "https", "mailto", "tel"};
  // Lowered first, so that "MAILTO" matches "mailto".
  const auto lower = ascii_lower(scheme.get());
  for (auto allowed : kSchemes) {
    if (lower == allowed) return true;
  }
  return false;
}

void open_outside(const std::string& url, std::function<void(Result<void>)> done) {
  if (!may_open_outside(url)) {
    done(
        Error{"refusing to open " + url + " outside: only http, https, mailto and tel addresses are opened"});
    return;
  }
  using Done = std::function<void(Result<void>)>;
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes back the heap copy of done made for this call, so it is freed whether the launch
        // worked or failed.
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
