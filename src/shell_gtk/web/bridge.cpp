#include "shell_gtk/web/bridge.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/callback_guard.h"
#include "base/embedded.h"
#include "base/utf8.h"
#include "shell/bridge_access.h"
#include "shell_gtk/desktop/open_outside.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/main_thread.h"
#include "shell_gtk/web/extension/told_page.h"
#include "shell_gtk/world_script.h"

HV_DECLARE_EMBEDDED_FILES(hv::shell_scripts)

namespace hv::shell::gtk {
namespace {

// The relay and the native handler live in their own script world
// (kBridgeWorld), out of reach of page code.
constexpr const char* kHandlerName = "lumoBridge";

std::string script(std::string_view name) { return std::string(*hv::shell_scripts::embedded_file(name)); }

// One pending answer to a page. Replies may be produced on any thread; the
// WebKit objects are only touched on the main thread.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
  // Every request is answered once: one that its handler dropped unanswered
  // is answered with an error rather than left pending in the page.
  ~Reply() {
    if (!answered_) error("the call ended without an answer");
    webkit_script_message_reply_unref(reply_);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void value(GObjectPtr<JSCValue> value) {
    answered_ = true;
    webkit_script_message_reply_return_value(reply_, value.get());
  }
  void null() { value(GObjectPtr<JSCValue>(jsc_value_new_null(context_.get()))); }
  void boolean(bool flag) { value(GObjectPtr<JSCValue>(jsc_value_new_boolean(context_.get(), flag))); }
  void error(const std::string& message) {
    answered_ = true;
    webkit_script_message_reply_return_error_message(reply_, message.c_str());
  }
  void result(const Result<void>& done) { done ? null() : error(done.error().message); }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

// The whole string, NUL characters included: a check of it must see what
// the page sent, not what comes before its first NUL.
std::string string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  GBytes* bytes = jsc_value_to_string_as_bytes(value.get());
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

bool boolean_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  return value && jsc_value_to_boolean(value.get());
}

}  // namespace

PageBridge::PageBridge(WebKitUserContentManager* manager, std::string label,
                       std::vector<RemoteAccessRule> rules, BridgeHandlers handlers)
    : manager_(manager), label_(std::move(label)), rules_(std::move(rules)), handlers_(std::move(handlers)) {
  const auto patterns = bridge_url_patterns(rules_, label_);
  if (patterns.empty()) return;
  std::vector<const char*> allow_list;
  for (const auto& pattern : patterns) allow_list.push_back(pattern.c_str());
  allow_list.push_back(nullptr);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandlerName,
                                                                         kBridgeWorld);
  handler_id_ = g_signal_connect(manager_, "script-message-with-reply-received::lumoBridge",
                                 G_CALLBACK(on_message), this);

  const auto relay = script("bridge_relay.js");
  const auto shim = script("bridge_shim.js");
  const auto badge = script("app_badge.js");
  WebKitUserScript* scripts[] = {
      webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld,
                                       allow_list.data(), nullptr),
      webkit_user_script_new(shim.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr),
      // navigator.setAppBadge and clearAppBadge, sent over the bridge above.
      webkit_user_script_new(badge.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr),
  };
  for (auto* user_script : scripts) {
    webkit_user_content_manager_add_script(manager_, user_script);
    webkit_user_script_unref(user_script);
  }
}

PageBridge::~PageBridge() {
  if (handler_id_ == 0) return;
  g_signal_handler_disconnect(manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, kHandlerName,
                                                                         kBridgeWorld);
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer self) {
  guard_callback("a bridge message", [&] { static_cast<PageBridge*>(self)->handle(message, reply); });
  return TRUE;
}

void PageBridge::handle(JSCValue* message, WebKitScriptMessageReply* webkit_reply) {
  // The last holder of a reply may be a worker thread; WebKit's objects are
  // released on the main thread all the same.
  std::shared_ptr<Reply> reply(new Reply(webkit_reply, jsc_value_get_context(message)),
                               [](Reply* done) { post_to_main([done] { delete done; }); });
  if (!jsc_value_is_object(message)) {
    reply->error("malformed bridge request");
    return;
  }
  // The relay stamps the sending document's own origin; page code cannot
  // change it, so this is where other hosts and other windows are turned away.
  const auto origin = string_property(message, "origin");
  if (!bridge_call_allowed(rules_, label_, origin)) {
    reply->error("the bridge is not available to " +
                 (origin.empty() ? std::string("this document") : abbreviate(origin)));
    return;
  }

  const auto from = told_page(message);
  const auto operation = string_property(message, "operation");
  if (operation == "invoke") {
    handlers_.command(from, CommandCall{
                                .name = string_property(message, "cmd"),
                                .args = string_property(message, "args"),
                                .reply =
                                    [reply](std::optional<std::string> error) {
                                      post_to_main([reply, error = std::move(error)] {
                                        error ? reply->error(*error) : reply->null();
                                      });
                                    },
                                .user_action = [user_action = handlers_.user_action, from,
                                                origin] { return user_action && user_action(from, origin); },
                            });
  } else if (operation == "startDragging") {
    reply->result(handlers_.start_dragging(from));
  } else if (operation == "isFullscreen") {
    const auto fullscreen = handlers_.is_fullscreen(from);
    fullscreen ? reply->boolean(*fullscreen) : reply->error(fullscreen.error().message);
  } else if (operation == "setFullscreen") {
    reply->result(handlers_.set_fullscreen(from, boolean_property(message, "fullscreen")));
  } else if (operation == "openOutside") {
    // One click hands one address to the desktop, as one opens one window;
    // an address refused anyway spends nothing.
    const auto url = string_property(message, "url");
    if (may_open_outside(url) && !handlers_.user_action(from, origin)) {
      reply->error("an address is opened outside only on the user's click or key in the page");
      return;
    }
    open_outside(url, [reply](Result<void> done) { reply->result(done); });
  } else {
    reply->error("unknown bridge operation " + abbreviate(operation));
  }
}

}  // namespace hv::shell::gtk
