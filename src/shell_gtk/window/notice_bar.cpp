#include "shell_gtk/window/notice_bar.h"

#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

// Long enough to be read, short enough not to stay in the way.
constexpr guint kNoticeSeconds = 6;

}  // namespace

NoticeBar::NoticeBar() : bar_(gtk_info_bar_new()), label_(gtk_label_new(nullptr)) {
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_INFO);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
  // A long notice wraps, also within a long word such as a file's name, to
  // three lines at most and then ends in an ellipsis, rather than widening the
  // window or, wrapped at its narrowest, making it taller.
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label_), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_END);
  gtk_label_set_lines(GTK_LABEL(label_), 3);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  gtk_widget_show(label_);
  g_signal_connect(bar_, "response", G_CALLBACK(response_cb), this);
}

NoticeBar::~NoticeBar() {
  if (timer_ != 0) g_source_remove(timer_);
  g_signal_handlers_disconnect_by_data(bar_, this);
}

void NoticeBar::show(const std::string& message) {
  gtk_label_set_text(GTK_LABEL(label_), message.c_str());
  gtk_widget_show(bar_);
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = g_timeout_add_seconds(kNoticeSeconds, expired_cb, this);
}

void NoticeBar::hide() {
  gtk_widget_hide(bar_);
  if (timer_ != 0) g_source_remove(std::exchange(timer_, 0));
}

std::string NoticeBar::text() const {
  if (!gtk_widget_get_visible(bar_)) return {};
  return gtk_label_get_text(GTK_LABEL(label_));
}

void NoticeBar::response_cb(GtkInfoBar*, gint, gpointer self) {
  guard_callback("closing a notice", [&] { static_cast<NoticeBar*>(self)->hide(); });
}

gboolean NoticeBar::expired_cb(gpointer self) {
  guard_callback("hiding a notice", [&] {
    auto* bar = static_cast<NoticeBar*>(self);
    bar->timer_ = 0;
    gtk_widget_hide(bar->bar_);
  });
  return G_SOURCE_REMOVE;
}

}  // namespace hv::shell::gtk
