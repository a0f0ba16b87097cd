/*
 * Opens the print dialog over the window, both for the program's own print() and for a page's
 * request, which arrives through the view's "print" signal with an operation already made.
 */
#include "shell_gtk/printing.h"

#include "base/callback_guard.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

Printing::Printing(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  g_signal_connect(view_, "print", G_CALLBACK(page_print_cb), this);
}

Printing::~Printing() { g_signal_handlers_disconnect_by_data(view_, this); }

void Printing::print() {
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view_));
  run_dialog(operation.get());
}

void Printing::run_dialog(WebKitPrintOperation* operation) {
  webkit_print_operation_run_dialog(operation, window_);
}

gboolean Printing::page_print_cb(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
  guard_callback("printing for the page", [&] { static_cast<Printing*>(self)->run_dialog(operation); });
  // TRUE tells WebKit the request is handled; otherwise it would show its own dialog as well.
  return TRUE;
}

}  // namespace hv::shell::gtk
