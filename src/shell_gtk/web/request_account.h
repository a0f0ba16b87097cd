#pragma once

// One window's account of who asks: for a request of the page, the origin of
// the document that made it and whether the user acted in that document and
// has not spent the action yet. WebKit's UI-process side names neither for
// notification and clipboard requests, so the program's web process
// extension reports them to the view, each by the document's own origin:
// every key or button press of the user in a document, and every document's
// calls of those kinds as they start and end (a request that arrives
// meanwhile is that document's). Page code cannot reach what reports them.
// Every kind of request asks this account.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/user_actions.h"

namespace hv::shell::gtk {

class RequestAccount {
 public:
  explicit RequestAccount(WebKitWebView* view);
  ~RequestAccount();
  RequestAccount(const RequestAccount&) = delete;
  RequestAccount& operator=(const RequestAccount&) = delete;

  // The origin of the document whose call of `kind` ("notifications",
  // "clipboard-read", "link": a link clicked by script) is under way now;
  // empty when no document's is.
  std::string asking(std::string_view kind) const;
  // The user's unspent actions by document.
  UserActions& actions() { return actions_; }

 private:
  static gboolean user_message_cb(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static void web_process_terminated_cb(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  void acted(GVariant* parameters);
  void announced(GVariant* parameters);

  struct Call {
    std::string origin;
    std::string kind;
  };

  WebKitWebView* view_;
  UserActions actions_;
  // The calls under way, innermost last: a document's paste handler may ask
  // again while its own call runs.
  std::vector<Call> calls_;
};

}  // namespace hv::shell::gtk
