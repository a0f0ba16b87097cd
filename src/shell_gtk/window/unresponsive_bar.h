#pragma once

// The bar above a page that stopped responding: its message, Wait (the bar
// goes, the page is left to finish) and Reload (the page's web process is
// ended and the page loaded again in a new one: a process that does not
// answer would never take the reload).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace hv::shell::gtk {

class UnresponsiveBar {
 public:
  // Hidden until show(); the window's layout places widget().
  explicit UnresponsiveBar(WebKitWebView* view);
  ~UnresponsiveBar();
  UnresponsiveBar(const UnresponsiveBar&) = delete;
  UnresponsiveBar& operator=(const UnresponsiveBar&) = delete;

  GtkWidget* widget() const { return bar_; }

  void show(const std::string& message);
  void hide();

 private:
  static void response_cb(GtkInfoBar* bar, gint response, gpointer self);

  WebKitWebView* view_;
  GtkWidget* bar_;  // owned by the window's layout, as is the label
  GtkWidget* label_;
};

}  // namespace hv::shell::gtk
