#pragma once

// What a window shows about its page besides the page: a short-lived notice
// bar above it (a toast) and an error view in its place, and the watch on the
// page's web process that tells the window when it ended abnormally.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace hv::shell::gtk {

class CrashView {
 public:
  // Packs the hidden toast and error view into `box` above `page`, the
  // widget that holds `view` there; `crashed` runs when the page's web
  // process crashes or runs out of memory.
  CrashView(GtkBox* box, GtkWidget* page, WebKitWebView* view, std::function<void()> crashed);
  ~CrashView();
  CrashView(const CrashView&) = delete;
  CrashView& operator=(const CrashView&) = delete;

  void show_toast(const std::string& message);
  // Hides the page behind a message and a Reload button, which has the focus.
  void show_error_view(const std::string& message);
  // Shows the page again, if the error view hid it, and reloads it.
  void reload();

  bool error_view_shown() const { return gtk_widget_get_visible(error_view_) != FALSE; }
  std::string toast_text() const;

 private:
  static void terminated_cb(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void reload_clicked_cb(GtkButton* button, gpointer self);
  static void toast_response_cb(GtkInfoBar* bar, gint response, gpointer self);
  static gboolean toast_expired_cb(gpointer self);

  void hide_toast();
  void hide_error_view();

  GtkWidget* page_;
  WebKitWebView* view_;
  std::function<void()> crashed_;
  GtkWidget* toast_;  // owned by the box, as are the widgets below
  GtkWidget* toast_label_;
  GtkWidget* error_view_;
  GtkWidget* error_label_;
  GtkWidget* reload_button_;
  guint toast_timer_ = 0;
};

}  // namespace hv::shell::gtk
