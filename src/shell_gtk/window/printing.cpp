#include "shell_gtk/window/printing.h"

#include "base/callback_guard.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

Printing::Printing(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  g_signal_connect(view_, "print", G_CALLBACK(page_print_cb), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(user_input_cb), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(user_input_cb), this);
}

Printing::~Printing() { g_signal_handlers_disconnect_by_data(view_, this); }

void Printing::print() {
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view_));
  run_dialog(operation.get());
}

bool Printing::run_dialog(WebKitPrintOperation* operation) {
  return webkit_print_operation_run_dialog(operation, window_) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
}

gboolean Printing::page_print_cb(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
  guard_callback("printing for the page", [&] {
    auto& printing = *static_cast<Printing*>(self);
    // A page that asks again whenever the dialog closes would never let the
    // user go: once the user has said no, the page's asking is ignored until
    // the user's next input in it, as browsers do.
    if (!printing.page_may_ask_) return;
    if (!printing.run_dialog(operation)) printing.page_may_ask_ = false;
  });
  return TRUE;
}

gboolean Printing::user_input_cb(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Printing*>(self)->page_may_ask_ = true;
  return FALSE;
}

}  // namespace hv::shell::gtk
