/*
 * Sets the view's zoom level from two inputs. A committed load puts it back to 1.0; a string from
 * the script then goes through page_zoom_level() and becomes the new level. Both paths compare
 * with the current level first and write only a difference.
 */
#include "shell_gtk/window/page_zoom.h"

#include "base/callback_guard.h"
#include "shell/page_zoom.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kHandlerName = "pageZoom";

}  // namespace

PageZoom::PageZoom(WebKitWebView* view, WebKitUserContentManager* manager)
    : view_(view),
      script_(manager, kHandlerName, "page_zoom.js", "showing the site's zoom",
              [this](JSCValue* stored) { show(stored); }) {
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
}

// Finds the handler by the `this` given when it was connected; load_changed_cb itself works on the
// view alone.
PageZoom::~PageZoom() { g_signal_handlers_disconnect_by_data(view_, this); }

void PageZoom::load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  guard_callback("showing a new page at its natural size", [&] {
    // Before the new document's report, which comes after its commit.
    if (event == WEBKIT_LOAD_COMMITTED && webkit_web_view_get_zoom_level(view) != 1.0)
      webkit_web_view_set_zoom_level(view, 1.0);
  });
}

void PageZoom::show(JSCValue* stored) {
  // A value of another type leaves the current zoom as it is.
  if (!jsc_value_is_string(stored)) return;
  GMallocPtr<char> text(jsc_value_to_string(stored));
  const double level = page_zoom_level(text.get());
  if (level != webkit_web_view_get_zoom_level(view_)) webkit_web_view_set_zoom_level(view_, level);
}

}  // namespace hv::shell::gtk
