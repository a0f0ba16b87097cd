#pragma once

// The window's own keys and mouse buttons, and when the page keeps them.
//
// A key goes to the page first. WebKit hands a key back to the window only
// when the page left it unhandled (its keydown was not cancelled), so a page
// that takes Ctrl+F, Ctrl+P or Alt+Left for itself keeps it. The window's
// keys act on such keys, and on keys that the window's own widgets (the find
// bar's entry, the error view's button) leave alone; the find bar's entry
// keeps Enter, Shift+Enter and Escape for itself. A key handed back after the
// focus left the page (the find bar or a permission prompt took it) is
// dropped: it was typed for the page. Alt+Left and Alt+Right WebKit never
// hands back (it scrolls by a line with them), so a script of the window's own
// (history_keys.js) reports those the page did not cancel. WebKit asks the
// page nothing about the mouse's back and forward buttons: those are the
// window's.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>

#include "shell_gtk/world_script.h"

namespace hv::shell::gtk {

enum class WindowCommand { Find, FindNext, FindPrevious, Print, Back, Forward, Close };

class WindowKeys {
 public:
  // `run` carries a command out and says whether it did anything; a key
  // whose command did nothing goes on as if unbound. `manager` is the view's.
  WindowKeys(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* manager,
             std::function<bool(WindowCommand)> run);
  ~WindowKeys();
  WindowKeys(const WindowKeys&) = delete;
  WindowKeys& operator=(const WindowKeys&) = delete;

 private:
  struct KeyPress {
    guint32 time = 0;
    guint16 hardware_keycode = 0;
  };

  static gboolean returned_key_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean unhandled_key_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean view_key_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean button_press_cb(GtkWidget* widget, GdkEventButton* event, gpointer self);

  // True for a key the page handed back after the focus left the view.
  bool drop_returned_key(GdkEventKey& event);
  // A step history_keys.js reported: "back" or "forward".
  void history_key(JSCValue* step);

  GtkWindow* window_;
  WebKitWebView* view_;
  std::function<bool(WindowCommand)> run_;
  std::deque<KeyPress> sent_;  // key presses the view received, oldest first
  WorldScript history_script_;
};

}  // namespace hv::shell::gtk
