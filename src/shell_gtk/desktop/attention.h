#pragma once

// A window asks for the user's attention (the task bar's urgency hint) when
// its page shows a notification while the window does not have the focus,
// until it gets the focus.

#include <gtk/gtk.h>

namespace hv::shell::gtk {

// Marks `window` as asking for attention unless it has the focus.
void ask_attention(GtkWindow* window);

// Ends `window`'s request for attention when it gets the focus. Once per
// window; lasts as long as the window.
void end_attention_on_focus(GtkWindow* window);

}  // namespace hv::shell::gtk
