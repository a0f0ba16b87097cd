#pragma once

// The page zoom as the web view's own zoom level, which scales the whole
// viewport: the page reflows, and its boxes, innerWidth and the coordinates
// of pointer events agree with what is drawn. The zoom shown is the one the
// top document's site keeps under the local-storage key "htmlZoom"
// (shell/page_zoom.h). Each top document the view commits starts at the
// natural size; a script in the window's isolated world (page_zoom.js)
// reports a kept value as the document starts or comes back from the history
// cache, and the value again when the page scripts' setZoom says it changed;
// reading it there gives pages no handle on the window. A site that keeps
// none sends nothing, so a run whose pages post no message never starts the
// script engine WebKit keeps in this process for messages (some MiB).

#include <webkit2/webkit2.h>

#include "shell_gtk/world_script.h"

namespace hv::shell::gtk {

class PageZoom {
 public:
  // `manager` is the view's.
  PageZoom(WebKitWebView* view, WebKitUserContentManager* manager);
  ~PageZoom();
  PageZoom(const PageZoom&) = delete;
  PageZoom& operator=(const PageZoom&) = delete;

 private:
  void show(JSCValue* stored);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  WebKitWebView* view_;
  WorldScript script_;
};

}  // namespace hv::shell::gtk
