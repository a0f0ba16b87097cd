#pragma once

// The page zoom as the web view's own zoom level, which scales the whole
// viewport: the page reflows, and its boxes, innerWidth and the coordinates
// of pointer events agree with what is drawn. The zoom shown is the one the
// top document's site keeps under the local-storage key "htmlZoom"
// (shell/page_zoom.h). A script in the window's isolated world
// (page_zoom.js) reports that value as each top document starts or comes
// back from the history cache, and again when the page scripts' setZoom
// says it changed; reading it there gives pages no handle on the window.

#include <webkit2/webkit2.h>

#include "shell_gtk/world_script.h"

namespace hv::shell::gtk {

class PageZoom {
 public:
  // `manager` is the view's.
  PageZoom(WebKitWebView* view, WebKitUserContentManager* manager);

 private:
  void show(JSCValue* stored);

  WebKitWebView* view_;
  WorldScript script_;
};

}  // namespace hv::shell::gtk
