#pragma once

// A window asks for the user's attention (the task bar's urgency hint) when
// its page shows a notification while the window does not have the focus,
// until it gets the focus.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace hv::shell::gtk {

// Call before anything else handles `view`'s notifications: this lets them
// go on to the handlers after it. Lasts as long as the window.
void ask_attention_on_notifications(WebKitWebView* view, GtkWindow* window);

}  // namespace hv::shell::gtk
