#include "shell_gtk/desktop/attention.h"

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

void active_cb(GObject* window, GParamSpec*, gpointer) {
  guard_callback("ending a request for attention", [&] {
    if (gtk_window_is_active(GTK_WINDOW(window))) gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
  });
}

}  // namespace

void ask_attention(GtkWindow* window) {
  if (!gtk_window_is_active(window)) gtk_window_set_urgency_hint(window, TRUE);
}

void end_attention_on_focus(GtkWindow* window) {
  g_signal_connect(window, "notify::is-active", G_CALLBACK(active_cb), nullptr);
}

}  // namespace hv::shell::gtk
