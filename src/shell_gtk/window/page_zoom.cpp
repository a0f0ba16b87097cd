#include "shell_gtk/window/page_zoom.h"

#include "shell/page_zoom.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kHandlerName = "pageZoom";

}  // namespace

PageZoom::PageZoom(WebKitWebView* view, WebKitUserContentManager* manager)
    : view_(view),
      script_(manager, kHandlerName, "page_zoom.js", "showing the site's zoom",
              [this](JSCValue* stored) { show(stored); }) {}

void PageZoom::show(JSCValue* stored) {
  if (!jsc_value_is_string(stored)) return;
  GMallocPtr<char> text(jsc_value_to_string(stored));
  const double level = page_zoom_level(text.get());
  if (level != webkit_web_view_get_zoom_level(view_)) webkit_web_view_set_zoom_level(view_, level);
}

}  // namespace hv::shell::gtk
