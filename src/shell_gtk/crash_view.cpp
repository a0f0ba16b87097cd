/*
 * Switches a window between its page, an error view and a passing notice, and reports when the web
 * process dies. A crash only runs the owner's callback; what then appears depends on which of the
 * public methods is called. The error view goes away on reload() or when any new page commits, and
 * the notice on its timer, its close button or the arrival of the error view. The signal handlers
 * and the timer hold a raw pointer to the object, so the destructor detaches them all.
 */
#include "shell_gtk/crash_view.h"

#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

// Long enough to be read, short enough not to stay in the way.
constexpr guint kToastSeconds = 6;

}  // namespace

CrashView::CrashView(GtkBox* box, GtkWidget* page, WebKitWebView* view, std::function<void()> crashed)
    : page_(page), view_(view), crashed_(std::move(crashed)) {
  // GTK 3 widgets start hidden. The two containers are left so while their children are shown, so
  // one show call on a container reveals all of it.
  error_view_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_valign(error_view_, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(error_view_, GTK_ALIGN_CENTER);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error-symbolic", GTK_ICON_SIZE_DIALOG);
  error_label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(error_label_), TRUE);
  reload_button_ = gtk_button_new_with_mnemonic("_Reload");
  gtk_widget_set_halign(reload_button_, GTK_ALIGN_CENTER);
  for (GtkWidget* part : {icon, error_label_, reload_button_}) {
    gtk_box_pack_start(GTK_BOX(error_view_), part, FALSE, FALSE, 0);
    gtk_widget_show(part);
  }
  gtk_box_pack_end(box, error_view_, TRUE, TRUE, 0);

  toast_ = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(toast_), GTK_MESSAGE_INFO);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(toast_), TRUE);
  toast_label_ = gtk_label_new(nullptr);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(toast_))), toast_label_);
  gtk_widget_show(toast_label_);
  // Children packed at the end stack inwards, so the notice, packed second, sits above the error
  // view.
  gtk_box_pack_end(box, toast_, FALSE, FALSE, 0);

  g_signal_connect(reload_button_, "clicked", G_CALLBACK(reload_clicked_cb), this);
  g_signal_connect(toast_, "response", G_CALLBACK(toast_response_cb), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(terminated_cb), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
}

// The box owns the widgets and may keep them longer than this object, hence the explicit
// disconnects. The view, the button and the notice bar must still exist at this point, as no
// reference to them is held here.
CrashView::~CrashView() {
  if (toast_timer_ != 0) g_source_remove(toast_timer_);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(reload_button_, this);
  g_signal_handlers_disconnect_by_data(toast_, this);
}

void CrashView::show_toast(const std::string& message) {
  gtk_label_set_text(GTK_LABEL(toast_label_), message.c_str());
  gtk_widget_show(toast_);
  // Restarts the countdown: a notice shown four seconds after another stays its own full six
  // seconds, instead of vanishing with the first one's timer.
  if (toast_timer_ != 0) g_source_remove(toast_timer_);
  toast_timer_ = g_timeout_add_seconds(kToastSeconds, toast_expired_cb, this);
}

void CrashView::show_error_view(const std::string& message) {
  hide_toast();
  gtk_label_set_text(GTK_LABEL(error_label_), message.c_str());
  gtk_widget_hide(page_);
  gtk_widget_show(error_view_);
  gtk_widget_grab_focus(reload_button_);
}

void CrashView::reload() {
  hide_error_view();
  webkit_web_view_reload(view_);
}

void CrashView::hide_error_view() {
  // load_changed_cb comes here on every committed load; without this check each ordinary
  // navigation would pull the focus into the page.
  if (!error_view_shown()) return;
  gtk_widget_hide(error_view_);
  gtk_widget_show(page_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

std::string CrashView::toast_text() const {
  // The label keeps its last text after the bar is hidden, so visibility decides whether there is
  // a notice.
  if (!gtk_widget_get_visible(toast_)) return {};
  return gtk_label_get_text(GTK_LABEL(toast_label_));
}

void CrashView::hide_toast() {
  gtk_widget_hide(toast_);
  // Zeroing the id keeps show_toast() and the destructor from removing a source that no longer
  // exists.
  if (toast_timer_ != 0) g_source_remove(std::exchange(toast_timer_, 0));
}

void CrashView::terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  // An end the program asked for is no crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  guard_callback("answering a crashed page", [&] { static_cast<CrashView*>(self)->crashed_(); });
}

void CrashView::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Whatever brought a page back (going back or forward, a load the page
  // scripts asked for), the view shows it.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guard_callback("showing a new page", [&] { static_cast<CrashView*>(self)->hide_error_view(); });
}

void CrashView::reload_clicked_cb(GtkButton*, gpointer self) {
  guard_callback("reloading the page", [&] { static_cast<CrashView*>(self)->reload(); });
}

void CrashView::toast_response_cb(GtkInfoBar*, gint, gpointer self) {
  guard_callback("closing a notice", [&] { static_cast<CrashView*>(self)->hide_toast(); });
}

gboolean CrashView::toast_expired_cb(gpointer self) {
  guard_callback("hiding a notice", [&] {
    auto* view = static_cast<CrashView*>(self);
    // Not done through hide_toast(), which would remove the very source now running; the return
    // value below ends it, and the cleared id records that.
    view->toast_timer_ = 0;
    gtk_widget_hide(view->toast_);
  });
  return G_SOURCE_REMOVE;
}

}  // namespace hv::shell::gtk
