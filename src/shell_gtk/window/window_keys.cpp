#include "shell_gtk/window/window_keys.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/callback_guard.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kHandlerName = "windowKeys";

// Key presses the view received and the page may still hand back.
constexpr std::size_t kMaxSent = 64;

struct KeyBinding {
  guint keyval;  // lower case
  GdkModifierType modifiers;
  WindowCommand command;
};

// The window's keys. From the page they come as WebKit hands them back, but
// for Alt+Left and Alt+Right, which history_keys.js reports.
constexpr KeyBinding kKeys[] = {
    {GDK_KEY_f, GDK_CONTROL_MASK, WindowCommand::Find},
    {GDK_KEY_F3, GdkModifierType{}, WindowCommand::FindNext},
    {GDK_KEY_F3, GDK_SHIFT_MASK, WindowCommand::FindPrevious},
    {GDK_KEY_p, GDK_CONTROL_MASK, WindowCommand::Print},
    {GDK_KEY_w, GDK_CONTROL_MASK, WindowCommand::Close},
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

WindowKeys::WindowKeys(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* manager,
                       std::function<bool(WindowCommand)> run)
    : window_(window),
      view_(view),
      run_(std::move(run)),
      history_script_(manager, kHandlerName, "history_keys.js", "a history key the page left alone",
                      [this](JSCValue* step) { history_key(step); }) {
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

bool WindowKeys::drop_returned_key(GdkEventKey& event) {
  auto sent = std::ranges::find_if(sent_, [&](const KeyPress& key) {
    return key.time == event.time && key.hardware_keycode == event.hardware_keycode;
  });
  if (sent == sent_.end()) return false;
  // Keys are handed back in order: those sent before it were the page's.
  sent_.erase(sent_.begin(), std::next(sent));
  if (gtk_widget_has_focus(GTK_WIDGET(view_))) return false;
  // WebKit lets the next key the view gets past the page unseen, taking it
  // for this one: the view gets this one, and nobody else.
  gtk_widget_event(GTK_WIDGET(view_), reinterpret_cast<GdkEvent*>(&event));
  return true;
}

gboolean WindowKeys::returned_key_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  const bool dropped = guard_callback("a key handed back by the page", [&] {
    return static_cast<WindowKeys*>(self)->drop_returned_key(*event);
  });
  return dropped ? TRUE : FALSE;
}

gboolean WindowKeys::unhandled_key_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  const bool done = guard_callback("a key for the window", [&] {
    auto& keys = *static_cast<WindowKeys*>(self);
    auto command = command_for(*event);
    if (!command) return false;
    // The page's history keys come from its script alone, never twice.
    const bool history = *command == WindowCommand::Back || *command == WindowCommand::Forward;
    if (history && gtk_widget_has_focus(GTK_WIDGET(keys.view_))) return false;
    return keys.run_(*command);
  });
  return done ? TRUE : FALSE;
}

gboolean WindowKeys::view_key_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto& sent = static_cast<WindowKeys*>(self)->sent_;
  // A page that keeps every key never hands one back to clear the list.
  if (sent.size() == kMaxSent) sent.pop_front();
  sent.push_back({event->time, event->hardware_keycode});
  return FALSE;
}

gboolean WindowKeys::button_press_cb(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  auto command = command_for(*event);
  if (!command) return FALSE;
  guard_callback("a back or forward button", [&] { static_cast<WindowKeys*>(self)->run_(*command); });
  return TRUE;
}

void WindowKeys::history_key(JSCValue* step) {
  if (!jsc_value_is_string(step)) return;
  GMallocPtr<char> text(jsc_value_to_string(step));
  const std::string_view name = text.get();
  if (name == "back" || name == "forward")
    run_(name == "back" ? WindowCommand::Back : WindowCommand::Forward);
}

}  // namespace hv::shell::gtk
