#include "shell_gtk/desktop/attention.h"

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

gboolean notification_cb(WebKitWebView*, WebKitNotification*, gpointer window) {
  guard_callback("asking for attention", [&] {
    if (!gtk_window_is_active(GTK_WINDOW(window))) gtk_window_set_urgency_hint(GTK_WINDOW(window), TRUE);
  });
  return FALSE;
}

void active_cb(GObject* window, GParamSpec*, gpointer) {
  guard_callback("ending a request for attention", [&] {
    if (gtk_window_is_active(GTK_WINDOW(window))) gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
  });
}

}  // namespace

void ask_attention_on_notifications(WebKitWebView* view, GtkWindow* window) {
  g_signal_connect_object(view, "show-notification", G_CALLBACK(notification_cb), window, G_CONNECT_DEFAULT);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(active_cb), nullptr);
}

}  // namespace hv::shell::gtk
