#include "shell_gtk/desktop/attention.h"

#include <gdk/gdkwayland.h>
#include <xdg-activation-v1-client-protocol.h>

#include <cstring>

#include "base/callback_guard.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {
namespace {

void active_cb(GObject* window, GParamSpec*, gpointer) {
  guard_callback("ending a request for attention", [&] {
    if (gtk_window_is_active(GTK_WINDOW(window))) gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
  });
}

// GTK 3 does not carry the urgency hint to Wayland. There a window asks for
// attention by asking the compositor to activate it with a token no input
// event stands behind (one requested without a serial): compositors that
// prevent focus stealing do not give it the focus for that, and mark it as
// wanting attention instead (KDE, GNOME; sway by default).
class WaylandAttention {
 public:
  // The display's, bound on first use; null where the compositor lacks the protocol.
  static WaylandAttention* of(GdkDisplay* display) {
    static WaylandAttention* const attention = [display]() -> WaylandAttention* {
      auto* bound = new WaylandAttention(gdk_wayland_display_get_wl_display(display));
      if (bound->activation_) return bound;
      delete bound;
      return nullptr;
    }();
    return attention;
  }

  void ask(GtkWindow* window) {
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation_);
    static const xdg_activation_token_v1_listener listener{token_done_cb};
    xdg_activation_token_v1_add_listener(token, &listener, new Request{this, retain(window)});
    xdg_activation_token_v1_commit(token);
  }

 private:
  struct Request {
    WaylandAttention* attention;
    GObjectPtr<GtkWindow> window;
  };

  explicit WaylandAttention(wl_display* display) {
    // The registry is read on a queue of its own, so that the answer can be
    // awaited here without dispatching GDK's events.
    wl_event_queue* queue = wl_display_create_queue(display);
    wl_registry* registry = wl_display_get_registry(display);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry), queue);
    static const wl_registry_listener listener{global_cb, [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    // The tokens' answers arrive with GDK's events, on the main thread.
    if (activation_) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(activation_), nullptr);
    wl_event_queue_destroy(queue);
  }

  static void global_cb(void* self, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t) {
    auto& attention = *static_cast<WaylandAttention*>(self);
    if (attention.activation_ || std::strcmp(interface, xdg_activation_v1_interface.name) != 0) return;
    attention.activation_ =
        static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
  }

  static void token_done_cb(void* data, xdg_activation_token_v1* token, const char* text) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    guard_callback("asking the compositor for attention", [&] {
      // The window may have been hidden or closed while the token came.
      GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(request->window.get()));
      if (native && gtk_widget_get_mapped(GTK_WIDGET(request->window.get())) &&
          !gtk_window_is_active(request->window.get())) {
        xdg_activation_v1_activate(request->attention->activation_, text,
                                   gdk_wayland_window_get_wl_surface(native));
      }
    });
    xdg_activation_token_v1_destroy(token);
  }

  xdg_activation_v1* activation_ = nullptr;
};

}  // namespace

void ask_attention(GtkWindow* window) {
  if (gtk_window_is_active(window)) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return gtk_window_set_urgency_hint(window, TRUE);
  if (!gtk_widget_get_mapped(GTK_WIDGET(window))) return;
  if (auto* attention = WaylandAttention::of(display)) attention->ask(window);
}

void end_attention_on_focus(GtkWindow* window) {
  g_signal_connect(window, "notify::is-active", G_CALLBACK(active_cb), nullptr);
}

}  // namespace hv::shell::gtk
