#pragma once

// Printing the page: print() (the window's Ctrl+P) and the page's
// window.print() open the print dialog for the current page, over the window.
// After the user cancels a dialog of the page's, the page's window.print()
// does nothing until the user next presses a key or button in the page; after
// the user cancels two in a row, nothing until the page is loaded again.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace hv::shell::gtk {

class Printing {
 public:
  Printing(GtkWindow* window, WebKitWebView* view);
  ~Printing();
  Printing(const Printing&) = delete;
  Printing& operator=(const Printing&) = delete;

  // Opens the print dialog; returns when the dialog is closed.
  void print();

 private:
  static gboolean page_print_cb(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static gboolean user_input_cb(GtkWidget* view, GdkEvent* event, gpointer self);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  // Whether the user printed.
  bool run_dialog(WebKitPrintOperation* operation);

  GtkWindow* window_;
  WebKitWebView* view_;
  int cancels_ = 0;  // of the page's dialogs, in a row
  bool input_since_cancel_ = false;
};

}  // namespace hv::shell::gtk
