#include "shell_gtk/window/unresponsive_bar.h"

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

enum Response { Wait = 1, Reload = 2 };

}  // namespace

UnresponsiveBar::UnresponsiveBar(WebKitWebView* view)
    : view_(view), bar_(gtk_info_bar_new()), label_(gtk_label_new(nullptr)) {
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_WARNING);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  gtk_widget_show(label_);
  gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "_Wait", Wait);
  gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "_Reload", Reload);
  g_signal_connect(bar_, "response", G_CALLBACK(response_cb), this);
}

UnresponsiveBar::~UnresponsiveBar() { g_signal_handlers_disconnect_by_data(bar_, this); }

void UnresponsiveBar::show(const std::string& message) {
  gtk_label_set_text(GTK_LABEL(label_), message.c_str());
  gtk_widget_show(bar_);
}

void UnresponsiveBar::hide() { gtk_widget_hide(bar_); }

void UnresponsiveBar::response_cb(GtkInfoBar*, gint response, gpointer self) {
  guard_callback("answering the bar of a page that is not responding", [&] {
    auto* bar = static_cast<UnresponsiveBar*>(self);
    bar->hide();
    // Back to the page, where the user's next key tells whether it answers.
    gtk_widget_grab_focus(GTK_WIDGET(bar->view_));
    // The page's window, and any other its process held, loads its page
    // again as the process ends (shell_gtk/window/page_watch.h).
    if (response == Reload) webkit_web_view_terminate_web_process(bar->view_);
  });
}

}  // namespace hv::shell::gtk
