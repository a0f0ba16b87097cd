#pragma once

// The view with a message and a Reload button that the window shows in the
// page's place until the next page commits: after the page's web process
// ended, or while its site cannot be reached, when the page that failed is
// asked for again by itself after a wait while the view stays.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

namespace hv::shell::gtk {

class ErrorView {
 public:
  // Hidden until show(), which hides `page` (what holds `view` in the
  // window's layout) and shows widget() where it was.
  ErrorView(WebKitWebView* view, GtkWidget* page);
  ~ErrorView();
  ErrorView(const ErrorView&) = delete;
  ErrorView& operator=(const ErrorView&) = delete;

  GtkWidget* widget() const { return box_; }

  // Hides the page behind `message` and a Reload button, which has the focus.
  void show(const std::string& message);
  // Like show(), for `uri`, which could not be reached: it is asked for again
  // after `retry_in`, or at reload().
  void show_unreachable(const std::string& message, std::string uri, std::chrono::milliseconds retry_in);
  // Shows the page again, if this view hid it, and reloads it; asks for the
  // page that could not be reached again, keeping the view until it commits.
  void reload();
  // Shows the page again, if this view hid it.
  void hide();

  bool shown() const { return gtk_widget_get_visible(box_) != FALSE; }

 private:
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void reload_clicked_cb(GtkButton* button, gpointer self);
  static gboolean retry_cb(gpointer self);

  void stop_retrying();

  WebKitWebView* view_;
  GtkWidget* page_;
  GtkWidget* box_;  // owned by the window's layout, as are the widgets below
  GtkWidget* label_;
  GtkWidget* reload_button_;
  std::string unreachable_uri_;  // while the view stands for a site that cannot be reached
  guint retry_ = 0;
};

}  // namespace hv::shell::gtk
