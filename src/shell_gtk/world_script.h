#pragma once

// A script of the window's own, run at the start of every document of every
// frame in the window's isolated script world, and the handler of what it
// posts. Page code cannot reach that world: it can neither call the handler
// nor change what the script reads from the document or posts. The window's
// scripts share the one world (each keeps to its own function scope): every
// world is one more global object in every document.
//
// A window a page opened runs the scripts of its opener's content manager,
// and its documents' messages reach its opener's handlers: each message
// says the window its document is in, as that window told it
// (tell_window), and goes on to that window's own WorldScript of the handler.

#include <webkit2/webkit2.h>

#include <functional>
#include <utility>

#include "shell/window.h"
#include "shell_gtk/gobject_ptr.h"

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

  // While a window lives (main thread): the WorldScripts of `manager`, its
  // own, receive the messages of its documents.
  static void add_window(WindowId id, WebKitUserContentManager* manager);
  static void remove_window(WindowId id);
  // Tells the document `view` shows that it is in the window `id`; call it
  // as each of the view's documents is committed.
  static void tell_window(WebKitWebView* view, WindowId id);

 private:
  static void message_cb(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer self);
  static gboolean message_with_reply_cb(WebKitUserContentManager* manager, JSCValue* message,
                                        WebKitScriptMessageReply* reply, gpointer self);
  void inject(const char* file);
  // The WorldScript of this one's handler in the window `message` says it is
  // from, with what was posted; none when that window is gone.
  std::pair<WorldScript*, GObjectPtr<JSCValue>> addressee(JSCValue* message);

  WebKitUserContentManager* manager_;
  const char* handler_;
  const char* what_;
  std::function<void(JSCValue*)> receive_;
  std::function<void(JSCValue*, WebKitScriptMessageReply*)> answer_;
  gulong handler_id_ = 0;
};

}  // namespace hv::shell::gtk
