/*
 * Runs the window's scripts in its isolated world and brings each message they post to the
 * WorldScript of the window that shows the sending document. Construction connects the signal,
 * registers the handler, injects the script and enters the object in a registry shared by all
 * windows. When a message comes in, addressee looks its page up among the registered views, then
 * takes the script with the same handler name under that view's manager. The registry holds plain
 * pointers, so a view has to be removed before it is destroyed.
 */
#include "shell_gtk/world_script.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/callback_guard.h"
#include "base/embedded.h"
#include "shell_gtk/web/extension/told_page.h"

HV_DECLARE_EMBEDDED_FILES(hv::shell_scripts)

namespace hv::shell::gtk {
namespace {

// `name` has to be an embedded shell script, as the lookup's result is dereferenced at once.
std::string script(const char* name) { return std::string(*shell_scripts::embedded_file(name)); }

// Main thread only.
struct Registry {
  std::map<WebKitWebView*, WebKitUserContentManager*> windows;
  // Ordered by manager first, so that one manager's scripts lie side by side; inject relies on it.
  std::map<std::pair<WebKitUserContentManager*, std::string>, WorldScript*> scripts;
};

Registry& registry() {
  static Registry registry;
  return registry;
}

}  // namespace

std::optional<std::uint64_t> told_page(JSCValue* message) {
  GObjectPtr<JSCValue> page(jsc_value_object_get_property(message, "page"));
  if (!page || !jsc_value_is_number(page.get())) return std::nullopt;
  const double number = jsc_value_to_double(page.get());
  // Written as a negated range so that NaN fails too. The cast below is reached only by whole
  // numbers that fit: 2.5 is turned away because its floor is 2.
  if (!(number >= 1 && number <= 9007199254740991.0) || number != std::floor(number)) return std::nullopt;
  return static_cast<std::uint64_t>(number);
}

WorldScript::WorldScript(WebKitUserContentManager* manager, const char* handler, const char* file,
                         const char* what, std::function<void(JSCValue*)> receive)
    : manager_(manager), handler_(handler), what_(what), receive_(std::move(receive)) {
  // Connected before the handler is registered, so that no message can arrive without a receiver.
  // `handler` and `what` are kept as pointers and must outlive this object.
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
  // The script sees window_handlers.js's handlers as its `webkit`; the first
  // of the manager's scripts brings them.
  auto& scripts = registry().scripts;
  // The empty string sorts before every handler name, so this finds the manager's first entry, or
  // another manager's or the end if it has none yet.
  const auto first = scripts.lower_bound({manager_, std::string()});
  const bool brings = first == scripts.end() || first->first.first != manager_;
  // The line break before the closing brace keeps a line comment at the end of the file from
  // swallowing it.
  const std::string source = (brings ? script("window_handlers.js") : "") + "((webkit) => {\n" +
                             script(file) + "\n})(globalThis.harbovaneWindowScripts);\n";
  WebKitUserScript* user_script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kWindowWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, user_script);
  webkit_user_script_unref(user_script);
  registry().scripts[{manager_, handler_}] = this;
}

WorldScript::~WorldScript() {
  // Unlisted first, so that messages arriving through another window's manager no longer find this
  // object. The manager must still be alive here.
  registry().scripts.erase({manager_, handler_});
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, handler_, kWindowWorld);
}

void WorldScript::add_window(WebKitWebView* view, WebKitUserContentManager* manager) {
  registry().windows[view] = manager;
}

void WorldScript::remove_window(WebKitWebView* view) { registry().windows.erase(view); }

std::pair<WorldScript*, GObjectPtr<JSCValue>> WorldScript::addressee(JSCValue* message) {
  if (!jsc_value_is_object(message)) return {};
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(message, "value"));
  const auto page = told_page(message);
  // Untold, only this window's own documents post here.
  if (!page) return {this, std::move(value)};
  const auto& known = registry();
  // WebKit may give a view another page as its process changes: asked now.
  const auto window = std::ranges::find_if(
      known.windows, [&](const auto& shown) { return webkit_web_view_get_page_id(shown.first) == *page; });
  if (window == known.windows.end()) return {};
  // Handler names are compared as text, so each window's script is found under the name it shares
  // with this one.
  const auto own = known.scripts.find({window->second, handler_});
  if (own == known.scripts.end()) return {};
  return {own->second, std::move(value)};
}

void WorldScript::message_cb(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
  auto& script = *static_cast<WorldScript*>(self);
  guard_callback(script.what_, [&] {
    auto [to, value] = script.addressee(webkit_javascript_result_get_js_value(message));
    // `to` may belong to another window. A handler name therefore needs the same kind of
    // constructor in every window, or the function called here would be empty.
    if (to && value) to->receive_(value.get());
  });
}

gboolean WorldScript::message_with_reply_cb(WebKitUserContentManager*, JSCValue* message,
                                            WebKitScriptMessageReply* reply, gpointer self) {
  auto& script = *static_cast<WorldScript*>(self);
  guard_callback(script.what_, [&] {
    auto [to, value] = script.addressee(message);
    if (!to || !value) return webkit_script_message_reply_return_error_message(reply, "the window is gone");
    to->answer_(value.get(), reply);
  });
  // Tells WebKit the reply is taken care of, also when it was the error above.
  return TRUE;
}

}  // namespace hv::shell::gtk
