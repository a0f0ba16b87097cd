/*
 * Turns spell checking on once for a web context, when a web process sends the message that the
 * user has focused a field to type into.
 */
#include "shell_gtk/web/spell_checking.h"

#include "base/callback_guard.h"
#include "shell_gtk/web/web_context.h"

namespace hv::shell::gtk {
namespace {

// Sent once by each document that focuses a field the user types into.
constexpr const char* kEdits = "harbovane-edits";

}  // namespace

SpellChecking::SpellChecking(WebKitWebContext* context) : context_(context) {
  g_signal_connect(context_, "user-message-received", G_CALLBACK(user_message_cb), this);
}

// The handler holds a bare pointer to this object, so it must be disconnected here, while the
// context still lives.
SpellChecking::~SpellChecking() { g_signal_handlers_disconnect_by_data(context_, this); }

void SpellChecking::turn_on() {
  if (on_) return;
  on_ = true;
  enable_spell_checking_when_idle(context_);
}

gboolean SpellChecking::user_message_cb(WebKitWebContext*, WebKitUserMessage* message, gpointer self) {
  // FALSE leaves a message of another name to the signal's other handlers.
  if (g_strcmp0(webkit_user_message_get_name(message), kEdits) != 0) return FALSE;
  guard_callback("a first edit in a page", [self] { static_cast<SpellChecking*>(self)->turn_on(); });
  return TRUE;
}

}  // namespace hv::shell::gtk
