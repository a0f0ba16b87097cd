#include "shell_gtk/window/leave_question.h"

#include <utility>

#include "base/callback_guard.h"
#include "shell_gtk/cancelled.h"
#include "shell_gtk/main_thread.h"

namespace hv::shell::gtk {

LeaveQuestion::LeaveQuestion(GtkWindow* window, WebKitWebView* view, std::function<void()> page_closed)
    : window_(window), view_(view), page_closed_(std::move(page_closed)), cancellable_(g_cancellable_new()) {
  g_signal_connect(view_, "script-dialog", G_CALLBACK(script_dialog_cb), this);
  g_signal_connect(view_, "close", G_CALLBACK(page_close_cb), this);
}

LeaveQuestion::~LeaveQuestion() {
  g_cancellable_cancel(cancellable_.get());
  g_signal_handlers_disconnect_by_data(view_, this);
  // A question still open is answered as the window goes: the page goes too.
  if (dialog_) answer(true);
  if (!waiting_.empty()) finish(true);
}

void LeaveQuestion::ask(std::function<void(bool)> done) {
  waiting_.push_back(std::move(done));
  if (waiting_.size() > 1) {
    if (dialog_) {
      gtk_window_present(GTK_WINDOW(dialog_));
    } else if (!webkit_web_view_get_is_web_process_responsive(view_)) {
      finish(true);
    }
    return;
  }
  close_seen_ = false;
  stayed_ = false;
  webkit_web_view_try_close(view_);
}

gboolean LeaveQuestion::script_dialog_cb(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    return FALSE;
  guard_callback("asking whether to leave the page",
                 [&] { static_cast<LeaveQuestion*>(self)->show_question(dialog); });
  return TRUE;
}

void LeaveQuestion::show_question(WebKitScriptDialog* dialog) {
  // A page asks one question at a time: its web process waits for the answer.
  if (dialog_) answer(false);
  question_ = webkit_script_dialog_ref(dialog);
  // The page's own text is left out, as browsers leave it out: a page could
  // make it say anything.
  dialog_ = gtk_message_dialog_new(window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL),
                                   GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Leave this page?");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog_),
      "The page asks you to stay: what you typed or changed in it may not "
      "be saved.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog_), "_Stay", GTK_RESPONSE_CANCEL, "_Leave", GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Stay is the default: a key typed for the page never throws its text away.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog_, "response", G_CALLBACK(response_cb), this);
  // The window may be minimised or hidden to the tray when quitting asks.
  gtk_window_present(window_);
  gtk_window_present(GTK_WINDOW(dialog_));
}

void LeaveQuestion::response_cb(GtkDialog*, gint response, gpointer self) {
  guard_callback("answering whether to leave the page", [&] {
    auto& question = *static_cast<LeaveQuestion*>(self);
    question.answer(response == GTK_RESPONSE_ACCEPT);
    question.settle();
  });
}

void LeaveQuestion::answer(bool leave) {
  g_signal_handlers_disconnect_by_data(dialog_, this);
  gtk_widget_destroy(std::exchange(dialog_, nullptr));
  webkit_script_dialog_confirm_set_confirmed(question_, leave);
  webkit_script_dialog_close(question_);
  webkit_script_dialog_unref(std::exchange(question_, nullptr));
  if (!leave) stayed_ = true;
}

void LeaveQuestion::page_close_cb(WebKitWebView*, gpointer self) {
  guard_callback("a page that may close", [&] {
    auto& question = *static_cast<LeaveQuestion*>(self);
    if (question.waiting_.empty()) {
      if (question.page_closed_) question.page_closed_();
      return;
    }
    question.close_seen_ = true;
    if (question.confirming_) return;
    // Answered only once the page has run its beforeunload: WebKit also says
    // "close" when the page is slow to answer.
    question.confirming_ = true;
    webkit_web_view_evaluate_javascript(question.view_, "0", -1, nullptr, nullptr,
                                        question.cancellable_.get(), answered_cb, self);
  });
}

void LeaveQuestion::answered_cb(GObject* view, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // Cancelled: the question is gone with its window. Any other error (no
  // page, a crashed one) still means the page has nothing more to say.
  if (cancelled(error)) return;
  guard_callback("a page that may close", [&] {
    auto& question = *static_cast<LeaveQuestion*>(self);
    question.confirming_ = false;
    question.settle();
  });
}

void LeaveQuestion::settle() {
  if (waiting_.empty() || dialog_ || confirming_) return;
  if (stayed_) return finish(false);
  if (close_seen_) finish(true);
}

void LeaveQuestion::finish(bool leave) {
  // Those who asked may close the window, and this with it: later, from the loop.
  post_to_main([waiting = std::exchange(waiting_, {}), leave] {
    for (const auto& done : waiting) done(leave);
  });
}

}  // namespace hv::shell::gtk
