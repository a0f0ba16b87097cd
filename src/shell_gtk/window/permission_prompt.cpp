#include "shell_gtk/window/permission_prompt.h"

#include <string>
#include <utility>

#include "base/callback_guard.h"
#include "base/embedded.h"
#include "shell_gtk/cancelled.h"

HV_DECLARE_EMBEDDED_FILES(hv::shell_scripts)

namespace hv::shell::gtk {
namespace {

// How long the prompt is on screen before it takes an answer, as browsers do:
// keys already on their way to the page, and keys a page asks the user to
// type as it asks, cannot reach it.
constexpr guint kWakeDelayMs = 1000;

// Keys are forgotten beyond this many held at once: a lost release cannot grow the set.
constexpr std::size_t kMaxKeysDown = 32;

// The world the typing check runs in, out of reach of page code.
constexpr const char* kTypingCheckWorld = "harbovane-prompt";

}  // namespace

PermissionPrompt::PermissionPrompt(WindowLayout& layout, WebKitWebView* view)
    : layout_(layout), view_(view), window_(retain(gtk_widget_get_toplevel(GTK_WIDGET(view)))) {
  // Ahead of the window's own handling, which hands the key to the bar.
  g_signal_connect(window_.get(), "key-press-event", G_CALLBACK(key_press_cb), this);
  g_signal_connect(window_.get(), "key-release-event", G_CALLBACK(key_release_cb), this);
  g_signal_connect(window_.get(), "focus-out-event", G_CALLBACK(focus_out_cb), this);
}

PermissionPrompt::~PermissionPrompt() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_cancellable_cancel(cancellable_.get());
  if (awake_source_ != 0) g_source_remove(awake_source_);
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
  set_awake(false);
  if (awake_source_ != 0) g_source_remove(awake_source_);
  awake_source_ = g_timeout_add(kWakeDelayMs, awake_cb, this);
  // Typing goes on where it is: in a field of the window (the find bar) or
  // of the page. The check's answer arrives before the buttons wake.
  GtkWidget* toplevel = gtk_widget_get_toplevel(bar_);
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  user_typing_ = focus && (GTK_IS_EDITABLE(focus) || focus == GTK_WIDGET(view_));
  if (focus == GTK_WIDGET(view_)) {
    const std::string check(*hv::shell_scripts::embedded_file("typing_check.js"));
    webkit_web_view_evaluate_javascript(view_, check.c_str(), static_cast<gssize>(check.size()),
                                        kTypingCheckWorld, nullptr, cancellable_.get(), typing_checked_cb,
                                        this);
  }
}

void PermissionPrompt::set_awake(bool awake) {
  awake_ = awake;
  gtk_info_bar_set_response_sensitive(GTK_INFO_BAR(bar_), GTK_RESPONSE_CANCEL, awake);
  gtk_info_bar_set_response_sensitive(GTK_INFO_BAR(bar_), GTK_RESPONSE_ACCEPT, awake);
}

gboolean PermissionPrompt::awake_cb(gpointer self) {
  guard_callback("waking the permission prompt", [&] {
    auto& prompt = *static_cast<PermissionPrompt*>(self);
    prompt.awake_source_ = 0;
    prompt.keys_down_at_wake_ = prompt.keys_down_;
    prompt.set_awake(true);
    if (!prompt.user_typing_) gtk_widget_grab_focus(prompt.deny_);
  });
  return G_SOURCE_REMOVE;
}

gboolean PermissionPrompt::key_press_cb(GtkWidget* window, GdkEventKey* event, gpointer self) {
  return guard_callback("a key for the permission prompt", [&]() -> gboolean {
    auto& prompt = *static_cast<PermissionPrompt*>(self);
    if (prompt.keys_down_.size() < kMaxKeysDown) prompt.keys_down_.insert(event->hardware_keycode);
    if (!prompt.bar_ || prompt.questions_.empty() || !GTK_IS_WINDOW(window)) return FALSE;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (!focus || !gtk_widget_is_ancestor(focus, prompt.bar_)) return FALSE;
    // Swallowed: the bar's buttons act on a press, and this one began before they woke.
    return !prompt.awake_ || prompt.keys_down_at_wake_.contains(event->hardware_keycode);
  });
}

gboolean PermissionPrompt::key_release_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto& prompt = *static_cast<PermissionPrompt*>(self);
  prompt.keys_down_.erase(event->hardware_keycode);
  prompt.keys_down_at_wake_.erase(event->hardware_keycode);
  return FALSE;
}

// Keys released while another window has the keyboard are never seen released here.
gboolean PermissionPrompt::focus_out_cb(GtkWidget*, GdkEvent*, gpointer self) {
  auto& prompt = *static_cast<PermissionPrompt*>(self);
  prompt.keys_down_.clear();
  return FALSE;
}

void PermissionPrompt::typing_checked_cb(GObject* view, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  GObjectPtr<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
  if (cancelled(error)) return;
  guard_callback("looking where the user types", [&] {
    // A page that cannot say (it is loading, its process is gone) keeps the focus.
    static_cast<PermissionPrompt*>(self)->user_typing_ = !value || jsc_value_to_boolean(value.get());
  });
}

void PermissionPrompt::hide() {
  if (!bar_) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(bar_);
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  gtk_widget_hide(bar_);
  if (awake_source_ != 0) g_source_remove(awake_source_);
  awake_source_ = 0;
  // The keyboard goes back to the page it was taken from.
  if (focus && gtk_widget_is_ancestor(focus, bar_)) gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void PermissionPrompt::response_cb(GtkInfoBar*, gint response, gpointer self) {
  guard_callback("answering a permission prompt", [&] {
    auto& prompt = *static_cast<PermissionPrompt*>(self);
    // Escape reaches the bar whatever its buttons say.
    if (prompt.questions_.empty() || !prompt.awake_) return;
    auto question = std::move(prompt.questions_.front());
    prompt.questions_.pop_front();
    if (prompt.questions_.empty()) {
      prompt.hide();
    } else {
      prompt.show_first();
    }
    question.answer(response == GTK_RESPONSE_ACCEPT ? PromptAnswer::Allow : PromptAnswer::Deny);
  });
}

}  // namespace hv::shell::gtk
