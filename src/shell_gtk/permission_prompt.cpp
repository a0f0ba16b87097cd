/*
 * Asks the user permission questions one at a time in a bar over the web view. ask() queues a
 * question and shows it only if nothing else is open; each response in response_cb removes the
 * front question, then shows the next or hides the bar. Questions still open at dismissal or
 * destruction are answered Dismissed. The bar always shows the front of the queue.
 */
#include "shell_gtk/permission_prompt.h"

#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {

PermissionPrompt::PermissionPrompt(WindowLayout& layout, GtkWidget* view) : layout_(layout), view_(view) {}

PermissionPrompt::~PermissionPrompt() {
  // The window may be on its way out: its widgets are left alone.
  if (bar_) g_signal_handlers_disconnect_by_data(bar_, this);
  answer_all(PromptAnswer::Dismissed);
}

void PermissionPrompt::ask(std::string question, std::function<void(PromptAnswer)> answer) {
  questions_.push_back(Question{std::move(question), std::move(answer)});
  if (questions_.size() == 1) show_first();
}

void PermissionPrompt::dismiss_all() {
  if (!questions_.empty()) hide();
  answer_all(PromptAnswer::Dismissed);
}

void PermissionPrompt::answer_all(PromptAnswer answer) {
  // The queue is emptied before the first answer runs, so an answer that calls ask() starts a
  // fresh queue instead of changing the one being walked.
  auto open = std::move(questions_);
  questions_.clear();
  for (auto& question : open) question.answer(answer);
}

void PermissionPrompt::show_first() {
  if (!bar_) {
    // Built on the first question only: a page that asks nothing costs nothing.
    bar_ = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_QUESTION);
    label_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label_), 0);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
    // Cancel is the response Escape gives.
    deny_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "Deny", GTK_RESPONSE_CANCEL);
    gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "Allow", GTK_RESPONSE_ACCEPT);
    g_signal_connect(bar_, "response", G_CALLBACK(response_cb), this);
    layout_.put(Place::PermissionPrompt, bar_);
  }
  gtk_label_set_text(GTK_LABEL(label_), questions_.front().text.c_str());
  gtk_widget_show_all(bar_);
  gtk_widget_grab_focus(deny_);
}

void PermissionPrompt::hide() {
  if (!bar_) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(bar_);
  // Read before hiding, since GTK clears the window's focus when the widget holding it is hidden.
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  gtk_widget_hide(bar_);
  // The keyboard goes back to the page it was taken from.
  if (focus && gtk_widget_is_ancestor(focus, bar_)) gtk_widget_grab_focus(view_);
}

void PermissionPrompt::response_cb(GtkInfoBar*, gint response, gpointer self) {
  guard_callback("answering a permission prompt", [&] {
    auto& prompt = *static_cast<PermissionPrompt*>(self);
    if (prompt.questions_.empty()) return;
    // Taken off the queue and the bar updated first, so an answer that asks again finds the queue
    // settled.
    auto question = std::move(prompt.questions_.front());
    prompt.questions_.pop_front();
    if (prompt.questions_.empty()) {
      prompt.hide();
    } else {
      prompt.show_first();
    }
    // Any response but Allow denies, Escape's included.
    question.answer(response == GTK_RESPONSE_ACCEPT ? PromptAnswer::Allow : PromptAnswer::Deny);
  });
}

}  // namespace hv::shell::gtk
