#include "shell_gtk/window_keys.h"

#include <optional>
#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

struct KeyBinding {
  guint keyval;  // lower case
  GdkModifierType modifiers;
  WindowCommand command;
};

constexpr KeyBinding kKeys[] = {
    {GDK_KEY_f, GDK_CONTROL_MASK, WindowCommand::Find},
    {GDK_KEY_F3, GdkModifierType{}, WindowCommand::FindNext},
    {GDK_KEY_F3, GDK_SHIFT_MASK, WindowCommand::FindPrevious},
    {GDK_KEY_p, GDK_CONTROL_MASK, WindowCommand::Print},
    {GDK_KEY_Left, GDK_MOD1_MASK, WindowCommand::Back},
    {GDK_KEY_Right, GDK_MOD1_MASK, WindowCommand::Forward},
};

struct ButtonBinding {
  guint button;
  WindowCommand command;
};

constexpr ButtonBinding kButtons[] = {
    {8, WindowCommand::Back},
    {9, WindowCommand::Forward},
};

std::optional<WindowCommand> command_for(const GdkEventKey& event) {
  const guint modifiers = event.state & static_cast<guint>(gtk_accelerator_get_default_mod_mask());
  const guint keyval = gdk_keyval_to_lower(event.keyval);
  for (const auto& key : kKeys) {
    if (key.keyval == keyval && key.modifiers == modifiers) return key.command;
  }
  return std::nullopt;
}

std::optional<WindowCommand> command_for(const GdkEventButton& event) {
  for (const auto& button : kButtons) {
    if (button.button == event.button) return button.command;
  }
  return std::nullopt;
}

}  // namespace

WindowKeys::WindowKeys(GtkWindow* window, WebKitWebView* view, std::function<bool(WindowCommand)> run)
    : window_(window), view_(view), run_(std::move(run)) {
  g_signal_connect(window_, "key-press-event", G_CALLBACK(returned_key_cb), this);
  // After the window's own handling, which gives the key to the focused
  // widget: the page, or a widget of the window. Only a key nobody took
  // comes this far.
  g_signal_connect_after(window_, "key-press-event", G_CALLBACK(unhandled_key_cb), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(view_key_cb), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(button_press_cb), this);
}

WindowKeys::~WindowKeys() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
}

gboolean WindowKeys::returned_key_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  guard_callback("a key handed back by the page", [&] {
    auto& keys = *static_cast<WindowKeys*>(self);
    // WebKit hands a key the page left alone back to the window, and lets
    // the next key the view gets past the page unseen, taking it for that
    // one. When the focus left the view meanwhile (Ctrl+F opened the find
    // bar), the key handed back would reach the focused widget alone and the
    // page would lose the next key pressed in it: the view sees it first.
    if (event->time != keys.view_key_.time || event->hardware_keycode != keys.view_key_.hardware_keycode ||
        gtk_widget_has_focus(GTK_WIDGET(keys.view_)))
      return;
    keys.view_key_ = {};
    gtk_widget_event(GTK_WIDGET(keys.view_), reinterpret_cast<GdkEvent*>(event));
  });
  return FALSE;
}

gboolean WindowKeys::unhandled_key_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  return guard_callback("a key for the window",
                        [&] {
                          auto command = command_for(*event);
                          return command && static_cast<WindowKeys*>(self)->run_(*command);
                        })
             ? TRUE
             : FALSE;
}

gboolean WindowKeys::view_key_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  static_cast<WindowKeys*>(self)->view_key_ = {event->time, event->hardware_keycode};
  return FALSE;
}

gboolean WindowKeys::button_press_cb(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  auto command = command_for(*event);
  if (!command) return FALSE;
  guard_callback("a back or forward button", [&] { static_cast<WindowKeys*>(self)->run_(*command); });
  return TRUE;
}

}  // namespace hv::shell::gtk
