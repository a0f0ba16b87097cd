/*
 * Turns messages from the web process into two records: the user's actions by origin, and a stack
 * of calls under way. Messages are told apart by name, and their parameters are checked against a
 * fixed tuple type before they are unpacked. A begin pushes a call and an end removes its newest
 * match, so a lookup finds the innermost call of a kind. When the web process terminates, the
 * stack is emptied but the recorded actions stay.
 */
#include "shell_gtk/web/request_account.h"

#include <algorithm>
#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kAsks = "harbovane-asks";
constexpr const char* kActed = "harbovane-acted";
// Calls nest only through a document's own event handlers; more than this
// is a document that never ended one, and the oldest are dropped.
constexpr std::size_t kMaxCalls = 8;

}  // namespace

RequestAccount::RequestAccount(WebKitWebView* view) : view_(view) {
  g_signal_connect(view_, "user-message-received", G_CALLBACK(user_message_cb), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);
}

// Both handlers hold a bare pointer to this account, so they must go with it; the view has to be
// alive still.
RequestAccount::~RequestAccount() { g_signal_handlers_disconnect_by_data(view_, this); }

std::string RequestAccount::asking(std::string_view kind) const {
  auto call =
      std::ranges::find_if(calls_.rbegin(), calls_.rend(), [&](const Call& c) { return c.kind == kind; });
  return call == calls_.rend() ? std::string() : call->origin;
}

void RequestAccount::acted(GVariant* parameters) {
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
  const char* origin = nullptr;
  g_variant_get(parameters, "(&s)", &origin);
  actions_.acted(origin);
}

void RequestAccount::announced(GVariant* parameters) {
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssb)"))) return;
  const char* origin = nullptr;
  const char* kind = nullptr;
  gboolean begins = FALSE;
  g_variant_get(parameters, "(&s&sb)", &origin, &kind, &begins);
  if (begins) {
    if (calls_.size() == kMaxCalls) calls_.erase(calls_.begin());
    calls_.push_back(Call{origin, kind});
    return;
  }
  auto call = std::ranges::find_if(calls_.rbegin(), calls_.rend(),
                                   [&](const Call& c) { return c.origin == origin && c.kind == kind; });
  // base() of a reverse iterator points one element later: in [A, B, C] with B matched it gives C,
  // so stepping once more erases B. An end that matches no call changes nothing.
  if (call != calls_.rend()) calls_.erase(std::next(call).base());
}

gboolean RequestAccount::user_message_cb(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  const char* name = webkit_user_message_get_name(message);
  auto& account = *static_cast<RequestAccount*>(self);
  if (g_strcmp0(name, kActed) == 0) {
    guard_callback("the user's input in a page",
                   [&] { account.acted(webkit_user_message_get_parameters(message)); });
  } else if (g_strcmp0(name, kAsks) == 0) {
    guard_callback("a document's request",
                   [&] { account.announced(webkit_user_message_get_parameters(message)); });
  } else {
    // Leaves messages of other names to other handlers.
    return FALSE;
  }
  return TRUE;
}

void RequestAccount::web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason,
                                               gpointer self) {
  // The calls of a process that ended never end.
  static_cast<RequestAccount*>(self)->calls_.clear();
}

}  // namespace hv::shell::gtk
