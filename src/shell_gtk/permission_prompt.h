#pragma once

// The permission prompt: a bar above the web view, outside the page's reach,
// that asks one question at a time with Deny and Allow. Deny has the focus
// when it appears, so that typing meant for the page never grants anything;
// Tab reaches Allow, Escape denies.

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <string>

#include "shell/permission.h"
#include "shell_gtk/window_layout.h"

namespace hv::shell::gtk {

class PermissionPrompt {
 public:
  // The bar is built and put in its place of `layout` at the first
  // question; answering gives the focus back to `view`.
  PermissionPrompt(WindowLayout& layout, GtkWidget* view);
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

  void answer_all(PromptAnswer answer);
  void show_first();
  void hide();

  WindowLayout& layout_;
  GtkWidget* view_;
  GtkWidget* bar_ = nullptr;  // owned by the layout once built
  GtkWidget* label_ = nullptr;
  GtkWidget* deny_ = nullptr;
  std::deque<Question> questions_;  // the first one is on screen
};

}  // namespace hv::shell::gtk
