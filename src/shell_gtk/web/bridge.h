#pragma once

// The native side of the page bridge of one window: `window.lumoBridge` in the
// documents that the access rules allow, and the handler that answers it.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/builder.h"
#include "shell/settings.h"
#include "shell/window.h"

namespace hv::shell::gtk {

// What the bridge's operations do in the window of the page the calling
// document is in (`from`, webkit_web_view_get_page_id's number, as the web
// process extension told the document), or in the bridge's own window when
// it was told none (told_page). A window a page opened runs the scripts of
// its opener's content manager and posts to its handler, so the handler
// itself cannot tell the windows apart. Called on the main thread.
struct BridgeHandlers {
  std::function<void(std::optional<std::uint64_t> from, CommandCall)> command;
  std::function<Result<void>(std::optional<std::uint64_t> from)> start_dragging;
  std::function<Result<bool>(std::optional<std::uint64_t> from)> is_fullscreen;
  std::function<Result<void>(std::optional<std::uint64_t> from, bool)> set_fullscreen;
  // Spends the user's unspent action in a document of the origin, in the
  // calling document's window; whether it had one. An address goes to the
  // desktop only on the user's action.
  std::function<bool(std::optional<std::uint64_t> from, const std::string& origin)> user_action;
};

class PageBridge {
 public:
  // Installs the bridge's scripts and handler into `manager`; construct it
  // before the window's own initialization scripts are added so that the
  // bridge is in place before they run.
  PageBridge(WebKitUserContentManager* manager, std::string label, std::vector<RemoteAccessRule> rules,
             BridgeHandlers handlers);
  ~PageBridge();

  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  WebKitUserContentManager* manager_;
  std::string label_;
  std::vector<RemoteAccessRule> rules_;
  BridgeHandlers handlers_;
  gulong handler_id_ = 0;
};

}  // namespace hv::shell::gtk
