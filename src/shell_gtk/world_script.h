#pragma once

// A script of the window's own, run at the start of every document of every
// frame in the window's isolated script world, and the handler of what it
// posts. Page code cannot reach that world: it can neither call the handler
// nor change what the script reads from the document or posts. The window's
// scripts share the one world (each keeps to its own function scope): every
// world is one more global object in every document.

#include <webkit2/webkit2.h>

#include <functional>

namespace hv::shell::gtk {

class WorldScript {
 public:
  // Injects the embedded shell script `file` into the window's world of every
  // document that `manager` serves, and hands each message it posts to the handler
  // `handler` to `receive` (main thread); an exception `receive` throws is
  // reported as a failure of `what`.
  WorldScript(WebKitUserContentManager* manager, const char* handler, const char* file, const char* what,
              std::function<void(JSCValue*)> receive);
  // The same for a script whose messages want an answer (the promise its
  // postMessage returns): `answer` gets each message with its reply, which it
  // must answer.
  WorldScript(WebKitUserContentManager* manager, const char* handler, const char* file, const char* what,
              std::function<void(JSCValue*, WebKitScriptMessageReply*)> answer);
  ~WorldScript();
  WorldScript(const WorldScript&) = delete;
  WorldScript& operator=(const WorldScript&) = delete;

 private:
  static void message_cb(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer self);
  static gboolean message_with_reply_cb(WebKitUserContentManager* manager, JSCValue* message,
                                        WebKitScriptMessageReply* reply, gpointer self);
  void inject(const char* file);

  WebKitUserContentManager* manager_;
  const char* handler_;
  const char* what_;
  std::function<void(JSCValue*)> receive_;
  std::function<void(JSCValue*, WebKitScriptMessageReply*)> answer_;
  gulong handler_id_ = 0;
};

}  // namespace hv::shell::gtk
