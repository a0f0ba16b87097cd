#pragma once

// The page's failure: the watch on its web process, which tells the window
// when it ended abnormally, and the view with a message and a Reload button
// that the window shows in the page's place until the next page commits.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace hv::shell::gtk {

class ErrorView {
 public:
  // `crashed` runs when the web process of `view` crashes or runs out of
  // memory. Hidden until show(), which hides `page` (what holds the view in
  // the window's layout) and shows widget() where it was.
  ErrorView(WebKitWebView* view, GtkWidget* page, std::function<void()> crashed);
  ~ErrorView();
  ErrorView(const ErrorView&) = delete;
  ErrorView& operator=(const ErrorView&) = delete;

  GtkWidget* widget() const { return box_; }

  // Hides the page behind `message` and a Reload button, which has the focus.
  void show(const std::string& message);
  // Shows the page again, if this view hid it, and reloads it.
  void reload();
  // Shows the page again, if this view hid it.
  void hide();

  bool shown() const { return gtk_widget_get_visible(box_) != FALSE; }

 private:
  static void terminated_cb(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void reload_clicked_cb(GtkButton* button, gpointer self);

  WebKitWebView* view_;
  GtkWidget* page_;
  std::function<void()> crashed_;
  GtkWidget* box_;  // owned by the window's layout, as are the widgets below
  GtkWidget* label_;
  GtkWidget* reload_button_;
};

}  // namespace hv::shell::gtk
