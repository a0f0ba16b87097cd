#pragma once

// The native side of the page bridge of one window: `window.lumoBridge` in the
// documents that the access rules allow, and the handler that answers it.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/builder.h"
#include "shell/settings.h"

namespace hv::shell::gtk {

// What the bridge's operations do in the window it belongs to. Called on the
// main thread.
struct BridgeHandlers {
  std::function<void(CommandCall)> command;
  std::function<Result<void>()> start_dragging;
  std::function<Result<bool>()> is_fullscreen;
  std::function<Result<void>(bool)> set_fullscreen;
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
