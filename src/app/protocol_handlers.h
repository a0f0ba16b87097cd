#pragma once

// The link schemes the app handles: those its configuration names (the
// site's manifest) and those its own pages register with
// navigator.registerProtocolHandler, which the user allows in the window's
// permission prompt. An allowed scheme is kept in the data directory and
// added to the user's copy of the app's desktop entry, so that the desktop
// can make the app its handler.

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_links.h"
#include "shell/builder.h"

namespace hv {

// The bridge command of the page script protocol_handler.js.
inline constexpr std::string_view kRegisterProtocolHandler = "register_protocol_handler";

// `entry` (a desktop entry's text) with x-scheme-handler/`scheme` in the
// MimeType of its [Desktop Entry] group; unchanged when it is there.
std::string entry_with_scheme(std::string_view entry, std::string_view scheme);

// Has the desktop build its cache of which entry handles what in
// `applications` again (update-desktop-database, when it is there), off the
// calling thread.
void refresh_entry_cache(const std::filesystem::path& applications);

struct HandlerPlaces {
  std::filesystem::path data_dir;                     // holds protocol_handlers.json
  std::filesystem::path user_entry;                   // the user's copy of the entry, made when missing
  std::vector<std::filesystem::path> system_entries;  // where the installed entry may be, in order
};

class ProtocolHandlers {
 public:
  // `entries_changed` is told the folder of the entry once a scheme joined it
  // (refresh_entry_cache).
  ProtocolHandlers(std::vector<SchemeHandler> configured, std::vector<std::string> own_hosts,
                   HandlerPlaces places, std::function<void(const std::string&)> warn,
                   std::function<void(const std::filesystem::path&)> entries_changed);

  // The configured handlers and the registered ones. Any thread.
  std::vector<SchemeHandler> handlers() const;

  // A page's registerProtocolHandler ({"scheme", "url"}): a scheme browsers
  // let sites register and an address of the app's own hosts holding "%s",
  // and a new question needs the user's unspent action in the calling
  // document; else refused with the reason. Then the user is asked in the
  // calling window, and the call is answered once they have. Main thread.
  void register_from_page(shell::CommandCall call);

 private:
  void keep(const SchemeHandler& handler);

  std::vector<std::string> own_hosts_;
  HandlerPlaces places_;
  std::function<void(const std::string&)> warn_;
  std::function<void(const std::filesystem::path&)> entries_changed_;
  mutable std::mutex mutex_;
  std::vector<SchemeHandler> handlers_;  // configured first
  std::vector<SchemeHandler> registered_;
  std::set<std::string> refused_;  // schemes the user denied in this run
};

}  // namespace hv
