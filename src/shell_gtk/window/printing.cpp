#include "shell_gtk/window/printing.h"

#include "base/callback_guard.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

Printing::Printing(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  g_signal_connect(view_, "print", G_CALLBACK(page_print_cb), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(user_input_cb), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(user_input_cb), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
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
    // A page that asks again whenever the dialog closes, or at the user's
    // every input, would never let the user go: once the user has said no,
    // the page asks again only with the user's input after it, and after a
    // second no, not before it is loaded again.
    if (printing.cancels_ >= 2 || (printing.cancels_ == 1 && !printing.input_since_cancel_)) return;
    if (printing.run_dialog(operation)) {
      printing.cancels_ = 0;
    } else {
      ++printing.cancels_;
      printing.input_since_cancel_ = false;
    }
  });
  return TRUE;
}

// Only presses come here: the key or click that closed the dialog went to
// the dialog, so whatever comes now began after it.
gboolean Printing::user_input_cb(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Printing*>(self)->input_since_cancel_ = true;
  return FALSE;
}

void Printing::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Printing*>(self)->cancels_ = 0;
}

}  // namespace hv::shell::gtk
