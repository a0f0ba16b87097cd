#pragma once

// What a request made on a page's behalf carries: the web view's user agent
// and the cookies its web context holds for the page's site, with other
// sites' cookies only where they are marked SameSite=None.

#include <webkit2/webkit2.h>

#include <functional>

#include "base/result.h"
#include "shell/window.h"

namespace hv::shell::gtk {

// Reads `view`'s session and hands it to `done` on the main thread. Main
// thread.
void read_site_session(WebKitWebView* view, std::function<void(Result<SiteSession>)> done);

}  // namespace hv::shell::gtk
