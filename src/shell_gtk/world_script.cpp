#include "shell_gtk/world_script.h"

#include <string>
#include <utility>

#include "base/callback_guard.h"
#include "base/embedded.h"

HV_DECLARE_EMBEDDED_FILES(hv::shell_scripts)

namespace hv::shell::gtk {
namespace {

constexpr const char* kWindowWorld = "harbovane-window";

}  // namespace

WorldScript::WorldScript(WebKitUserContentManager* manager, const char* handler, const char* file,
                         const char* what, std::function<void(JSCValue*)> receive)
    : manager_(manager), handler_(handler), what_(what), receive_(std::move(receive)) {
  const std::string signal = std::string("script-message-received::") + handler_;
  handler_id_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(message_cb), this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager_, handler_, kWindowWorld);
  inject(file);
}

WorldScript::WorldScript(WebKitUserContentManager* manager, const char* handler, const char* file,
                         const char* what, std::function<void(JSCValue*, WebKitScriptMessageReply*)> answer)
    : manager_(manager), handler_(handler), what_(what), answer_(std::move(answer)) {
  const std::string signal = std::string("script-message-with-reply-received::") + handler_;
  handler_id_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(message_with_reply_cb), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, handler_, kWindowWorld);
  inject(file);
}

void WorldScript::inject(const char* file) {
  const std::string source(*shell_scripts::embedded_file(file));
  WebKitUserScript* script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kWindowWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, script);
  webkit_user_script_unref(script);
}

WorldScript::~WorldScript() {
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, handler_, kWindowWorld);
}

void WorldScript::message_cb(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
  auto& script = *static_cast<WorldScript*>(self);
  guard_callback(script.what_, [&] { script.receive_(webkit_javascript_result_get_js_value(message)); });
}

gboolean WorldScript::message_with_reply_cb(WebKitUserContentManager*, JSCValue* message,
                                            WebKitScriptMessageReply* reply, gpointer self) {
  auto& script = *static_cast<WorldScript*>(self);
  guard_callback(script.what_, [&] { script.answer_(message, reply); });
  return TRUE;
}

}  // namespace hv::shell::gtk
