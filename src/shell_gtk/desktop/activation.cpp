#include "shell_gtk/desktop/activation.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

bool on_wayland() { return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()); }

// Showing a window spends the token; presenting it in the same turn of the
// main loop finds it again, and later requests find none.
void mapped_cb(GtkWidget* window, gpointer token) {
  guard_callback("bringing the first window forward", [&] {
    use_activation_token(static_cast<const char*>(token));
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(mapped_cb), token);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer) -> gboolean {
          gdk_wayland_display_set_startup_notification_id(gdk_display_get_default(), nullptr);
          return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
  });
}

}  // namespace

void use_activation_token(const std::string& token) {
  if (token.empty()) return;
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    gdk_wayland_display_set_startup_notification_id(display, token.c_str());
  } else if (GDK_IS_X11_DISPLAY(display)) {
    // Its "_TIME" part becomes the user time that lets the window take the focus.
    gdk_x11_display_set_startup_notification_id(display, token.c_str());
  }
}

std::string take_launch_token() {
  const char* variable = g_getenv(kActivationTokenVariable);
  std::string token = variable && on_wayland() ? variable : "";
  g_unsetenv(kActivationTokenVariable);
  return token;
}

void present_with_launch_token(GtkWindow* window, std::string token) {
  if (token.empty()) return;
  use_activation_token(token);
  g_signal_connect_data(
      window, "map", G_CALLBACK(mapped_cb), g_strdup(token.c_str()),
      [](gpointer data, GClosure*) { g_free(data); }, G_CONNECT_AFTER);
}

}  // namespace hv::shell::gtk
