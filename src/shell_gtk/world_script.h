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
// says the page its document is in, as the web process extension told it
// (web/extension/told_page.h), and goes on to the WorldScript of the handler
// of the window that shows that page.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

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
  // own, receive the messages of the documents `view` shows.
  static void add_window(WebKitWebView* view, WebKitUserContentManager* manager);
  static void remove_window(WebKitWebView* view);

 private:
  static void message_cb(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer self);
  static gboolean message_with_reply_cb(WebKitUserContentManager* manager, JSCValue* message,
                                        WebKitScriptMessageReply* reply, gpointer self);
  void inject(const char* file);
  // The WorldScript of this one's handler in the window of the page `message`
  // says it is from, with what was posted; none when no window shows it.
  std::pair<WorldScript*, GObjectPtr<JSCValue>> addressee(JSCValue* message);

  WebKitUserContentManager* manager_;
  const char* handler_;
  const char* what_;
  std::function<void(JSCValue*)> receive_;
  std::function<void(JSCValue*, WebKitScriptMessageReply*)> answer_;
  gulong handler_id_ = 0;
};

// The page a message of the window's scripts or of the bridge says its
// document is in: a whole number from 1 up to the largest a script's number
// holds exactly; none when it tells none (the program runs without its web
// process extension, and no page opens a window) or anything else.
std::optional<std::uint64_t> told_page(JSCValue* message);

}  // namespace hv::shell::gtk
