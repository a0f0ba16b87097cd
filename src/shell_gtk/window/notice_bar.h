#pragma once

// A short-lived notice above the page: a bar with the message and a close
// button that goes by itself after a few seconds.

#include <gtk/gtk.h>

#include <string>

namespace hv::shell::gtk {

class NoticeBar {
 public:
  // Hidden until show(); the window's layout places widget().
  NoticeBar();
  ~NoticeBar();
  NoticeBar(const NoticeBar&) = delete;
  NoticeBar& operator=(const NoticeBar&) = delete;

  GtkWidget* widget() const { return bar_; }

  // Shows `message`, replacing the one shown, for a few seconds.
  void show(const std::string& message);
  void hide();
  // The message shown, or nothing while the bar is hidden.
  std::string text() const;

 private:
  static void response_cb(GtkInfoBar* bar, gint response, gpointer self);
  static gboolean expired_cb(gpointer self);

  GtkWidget* bar_;  // owned by the window's layout, as is the label
  GtkWidget* label_;
  guint timer_ = 0;
};

}  // namespace hv::shell::gtk
