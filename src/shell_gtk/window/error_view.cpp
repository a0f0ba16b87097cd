#include "shell_gtk/window/error_view.h"

#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {

ErrorView::ErrorView(WebKitWebView* view, GtkWidget* page, std::function<void()> crashed)
    : view_(view),
      page_(page),
      crashed_(std::move(crashed)),
      box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 12)) {
  gtk_widget_set_valign(box_, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(box_, GTK_ALIGN_CENTER);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error-symbolic", GTK_ICON_SIZE_DIALOG);
  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  reload_button_ = gtk_button_new_with_mnemonic("_Reload");
  gtk_widget_set_halign(reload_button_, GTK_ALIGN_CENTER);
  for (GtkWidget* part : {icon, label_, reload_button_}) {
    gtk_box_pack_start(GTK_BOX(box_), part, FALSE, FALSE, 0);
    gtk_widget_show(part);
  }
  g_signal_connect(reload_button_, "clicked", G_CALLBACK(reload_clicked_cb), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(terminated_cb), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
}

ErrorView::~ErrorView() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(reload_button_, this);
}

void ErrorView::show(const std::string& message) {
  gtk_label_set_text(GTK_LABEL(label_), message.c_str());
  gtk_widget_hide(page_);
  gtk_widget_show(box_);
  gtk_widget_grab_focus(reload_button_);
}

void ErrorView::reload() {
  hide();
  webkit_web_view_reload(view_);
}

void ErrorView::hide() {
  if (!shown()) return;
  gtk_widget_hide(box_);
  gtk_widget_show(page_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void ErrorView::terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  // An end the program asked for is no crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  guard_callback("answering a crashed page", [&] { static_cast<ErrorView*>(self)->crashed_(); });
}

void ErrorView::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Whatever brought a page back (going back or forward, a load the page
  // scripts asked for), the view shows it.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guard_callback("showing a new page", [&] { static_cast<ErrorView*>(self)->hide(); });
}

void ErrorView::reload_clicked_cb(GtkButton*, gpointer self) {
  guard_callback("reloading the page", [&] { static_cast<ErrorView*>(self)->reload(); });
}

}  // namespace hv::shell::gtk
