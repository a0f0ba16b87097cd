#pragma once

// The page's context menu, fit for an app whose windows only its site opens:
// no entry that would open a window of the user's making (a browser's new
// window has no place here); links open in the desktop's browser
// through the same scheme rules as the page bridge's openOutside; links and
// images are saved into Downloads the way the program saves every download.
// Copy, paste, select all and spelling suggestions stay as WebKit offers
// them. "Inspect Element" is there only in a debug build.

#include <webkit2/webkit2.h>

namespace hv::shell::gtk {

// Labels of the entries the program adds.
inline constexpr const char* kOpenLinkInBrowser = "Open Link in Browser";
inline constexpr const char* kSaveLink = "Save Link to Downloads";
inline constexpr const char* kSaveImage = "Save Image to Downloads";

// Applies the policy above to every context menu of `view`.
void install_context_menu(WebKitWebView* view);

}  // namespace hv::shell::gtk
