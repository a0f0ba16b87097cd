/*
 * Swaps the page for a box with an error message and a Reload button, and back. The box's own
 * visibility is the shown or hidden state, so no separate flag can disagree with it. A pending
 * retry timer and the button both end in reload(), which either asks for the remembered address
 * again or reloads the view. A committed load, whatever started it, comes back through hide(),
 * which drops the timer and the address.
 */
#include "shell_gtk/window/error_view.h"

#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {

ErrorView::ErrorView(WebKitWebView* view, GtkWidget* page)
    : view_(view), page_(page), box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 12)) {
  gtk_widget_set_valign(box_, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(box_, GTK_ALIGN_CENTER);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error-symbolic", GTK_ICON_SIZE_DIALOG);
  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_justify(GTK_LABEL(label_), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(label_), 60);
  reload_button_ = gtk_button_new_with_mnemonic("_Reload");
  gtk_widget_set_halign(reload_button_, GTK_ALIGN_CENTER);
  // The parts are shown but the box is not, so shown() starts out false and a single
  // gtk_widget_show() later reveals everything.
  for (GtkWidget* part : {icon, label_, reload_button_}) {
    gtk_box_pack_start(GTK_BOX(box_), part, FALSE, FALSE, 0);
    gtk_widget_show(part);
  }
  g_signal_connect(reload_button_, "clicked", G_CALLBACK(reload_clicked_cb), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
}

// The timer and the signal handlers hold a raw pointer to this object, so all must go before it
// does. The view and the button must still exist here.
ErrorView::~ErrorView() {
  stop_retrying();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(reload_button_, this);
}

void ErrorView::show(const std::string& message) {
  stop_retrying();
  unreachable_uri_.clear();
  gtk_label_set_text(GTK_LABEL(label_), message.c_str());
  // An error that replaces another only changes the text; the page is already hidden.
  if (shown()) return;
  gtk_widget_hide(page_);
  gtk_widget_show(box_);
  gtk_widget_grab_focus(reload_button_);
}

void ErrorView::show_unreachable(const std::string& message, std::string uri,
                                 std::chrono::milliseconds retry_in) {
  show(message);
  // Set after show(), which clears the address and stops any earlier timer.
  unreachable_uri_ = std::move(uri);
  retry_ = g_timeout_add(static_cast<guint>(retry_in.count()), retry_cb, this);
}

void ErrorView::reload() {
  stop_retrying();
  // The view stays until the site answers: it says what the page would show.
  if (!unreachable_uri_.empty()) return webkit_web_view_load_uri(view_, unreachable_uri_.c_str());
  hide();
  webkit_web_view_reload(view_);
}

void ErrorView::hide() {
  // Done even when the view is hidden, since each committed load comes through here.
  stop_retrying();
  unreachable_uri_.clear();
  if (!shown()) return;
  gtk_widget_hide(box_);
  gtk_widget_show(page_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void ErrorView::stop_retrying() {
  // Zero means no timer; the exchange keeps an id from being removed twice.
  if (retry_ != 0) g_source_remove(std::exchange(retry_, 0));
}

void ErrorView::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Whatever brought a page back (going back or forward, a load the page
  // scripts asked for, a try that reached the site), the view shows it.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guard_callback("showing a new page", [&] { static_cast<ErrorView*>(self)->hide(); });
}

void ErrorView::reload_clicked_cb(GtkButton*, gpointer self) {
  guard_callback("reloading the page", [&] { static_cast<ErrorView*>(self)->reload(); });
}

gboolean ErrorView::retry_cb(gpointer self) {
  guard_callback("trying the site again", [&] {
    auto* view = static_cast<ErrorView*>(self);
    // The return value below ends this source, so its id is forgotten first; otherwise
    // stop_retrying() inside reload() would remove the source from within its own callback. Each
    // timer tries once.
    view->retry_ = 0;
    view->reload();
  });
  return G_SOURCE_REMOVE;
}

}  // namespace hv::shell::gtk
