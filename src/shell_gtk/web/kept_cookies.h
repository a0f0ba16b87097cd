#pragma once

// The web context's cookie store and the program's keeper of session
// cookies: the kept ones go back into the store before the first page, and
// the store's session cookies go to the keeper a few seconds after they
// change (one read for a burst of changes) and when the program quits.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <vector>

#include "shell/session_cookies.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

class KeptCookies {
 public:
  // Puts the kept cookies into `context`'s store and watches it. The store's
  // network process takes them in order before any page's request, which
  // reaches it only after a web process has been started and connected.
  KeptCookies(WebKitWebContext* context, std::shared_ptr<SessionCookieKeeper> keeper);
  ~KeptCookies();
  KeptCookies(const KeptCookies&) = delete;
  KeptCookies& operator=(const KeptCookies&) = delete;

  // Hands the store's session cookies to the keeper now, running the main
  // loop until the store answers (a few seconds at most). At quit.
  void save_now();

 private:
  static void changed_cb(WebKitCookieManager* manager, gpointer self);
  static gboolean save_due_cb(gpointer self);
  static void cookies_read_cb(GObject* source, GAsyncResult* result, gpointer data);

  // Reads the store and hands its session cookies to the keeper; `done` runs
  // after that unless the read was cancelled.
  void read_and_save(std::function<void()> done);

  WebKitCookieManager* manager_;
  std::shared_ptr<SessionCookieKeeper> keeper_;
  GObjectPtr<GCancellable> cancellable_;
  guint save_due_ = 0;
};

}  // namespace hv::shell::gtk
