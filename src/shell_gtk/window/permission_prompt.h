#pragma once

// The permission prompt: a bar above the web view, outside the page's reach,
// that asks one question at a time with Deny and Allow. Its buttons wake up
// only after it has been on screen for a second, so that keys typed for the
// page never answer it, and a key pressed before they woke (held, repeating)
// never does; then Deny takes the focus, unless the user is typing in a
// field of the page or the window. Tab reaches Allow, Escape denies.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <set>
#include <string>

#include "shell/permission.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/window/window_layout.h"

namespace hv::shell::gtk {

class PermissionPrompt {
 public:
  // The bar is built and put in its place of `layout` at the first
  // question; answering gives the focus back to `view`.
  PermissionPrompt(WindowLayout& layout, WebKitWebView* view);
  // Dismisses every question still open.
  ~PermissionPrompt();
  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;

  // Queues the question; `answer` runs once.
  void ask(std::string question, std::function<void(PromptAnswer)> answer);
  // The page went away: every open question is answered Dismissed.
  void dismiss_all();

 private:
  struct Question {
    std::string text;
    std::function<void(PromptAnswer)> answer;
  };

  static void response_cb(GtkInfoBar* bar, gint response, gpointer self);
  static gboolean awake_cb(gpointer self);
  static void typing_checked_cb(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean key_press_cb(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean key_release_cb(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean focus_out_cb(GtkWidget* window, GdkEvent* event, gpointer self);

  void answer_all(PromptAnswer answer);
  void show_first();
  void hide();
  void set_awake(bool awake);

  WindowLayout& layout_;
  WebKitWebView* view_;
  GObjectPtr<GtkWidget> window_;  // the view's window, whose keys the bar gets
  GtkWidget* bar_ = nullptr;      // owned by the layout once built
  GtkWidget* label_ = nullptr;
  GtkWidget* deny_ = nullptr;
  std::deque<Question> questions_;  // the first one is on screen
  guint awake_source_ = 0;          // while the buttons sleep
  bool awake_ = false;
  bool user_typing_ = true;  // until the page says otherwise
  // The keys held down in the window, and those that were down when the
  // buttons woke: their presses (a key's repeats) are no answer.
  std::set<guint16> keys_down_;
  std::set<guint16> keys_down_at_wake_;
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
};

}  // namespace hv::shell::gtk
