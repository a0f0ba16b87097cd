#pragma once

// The script worlds whose every document the web process extension tells the
// page it is in, before any script of the world runs there: the window's own
// world and the bridge's. The page is WebKit's (webkit_web_page_get_id, which
// the program's side reads as webkit_web_view_get_page_id), told as the
// read-only global `harbovanePage`. A window a page opened runs its opener's
// scripts and posts to its opener's handlers, so a handler alone cannot tell
// the windows apart; page code cannot reach these worlds to change it.

namespace hv::shell::gtk {

inline constexpr const char* kWindowWorld = "harbovane-window";
inline constexpr const char* kBridgeWorld = "harbovane-bridge";
inline constexpr const char* kToldPage = "harbovanePage";

}  // namespace hv::shell::gtk
