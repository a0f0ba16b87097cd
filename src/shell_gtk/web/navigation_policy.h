#pragma once

// What a window's web view does with where a navigation leads, decided
// natively so that it holds on every page, also where no page script runs:
// - an address of a scheme the view does not show (mailto:, tel:, ...) goes
//   to the desktop's handler when the user asked for it, through the
//   open-outside rules, and the page stays;
// - a response that is a file (an attachment, or a type the view cannot
//   show) of the page's own navigation becomes one of WebKit's downloads,
//   which the program saves, and the page stays;
// - a link that the link rules mark as a file (its address, or Ctrl or
//   Command held) is saved when its response is anything but a web page, and
//   shown when it is one;
// - in a window that a page opened, the first page decides whether the window
//   stays: a file it turns out to be is saved and the window closes, and in
//   a window opened without an address a page of another host than the app's
//   own goes to the desktop's browser, and the window closes;
// - a link that asks for a new window, on a page that no page script saw to
//   it (another host's), opens a page of another host than the app's own in
//   the desktop's browser, as the page scripts do;
// - each handoff to the desktop spends the user's action: one click hands
//   over one address;
// - a file that a frame of another host than the app's own starts (its
//   address, its navigation, its blob: or data: link) is saved only on the
//   user's own unspent action in a document of that host, which it spends.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/link_rules.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/web/request_account.h"

namespace hv::shell::gtk {

// What the first page of a window that a page opened may do.
struct FirstPage {
  bool blank = false;           // opened without an address: only pages of the app's own hosts stay
  std::function<void()> leave;  // the page went elsewhere: the window closes
  std::function<void()> hide;   // the page is a file: the window hides until its download ends
};

class NavigationPolicy {
 public:
  // `own_hosts` as shell/bridge_access.h gives them; `first_page` for a
  // window a page opened, else none.
  NavigationPolicy(WebKitWebView* view, RequestAccount& account, LinkRules rules,
                   std::vector<std::string> own_hosts, std::optional<FirstPage> first_page);
  ~NavigationPolicy();
  NavigationPolicy(const NavigationPolicy&) = delete;
  NavigationPolicy& operator=(const NavigationPolicy&) = delete;

 private:
  static gboolean decide_policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void download_started_cb(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static void download_ended_cb(WebKitDownload* download, gpointer self);
  static void download_failed_cb(WebKitDownload* download, GError* error, gpointer self);
  bool navigation(WebKitNavigationPolicyDecision* decision);
  bool response(WebKitResponsePolicyDecision* decision);
  bool new_window(WebKitNavigationPolicyDecision* decision);
  // Whether a followed link to `url` waits for its response to tell a file.
  bool is_file_link(WebKitNavigationAction* action, const std::string& url) const;
  // Whether `uri` is a web page of another host than the app's own.
  bool is_foreign_page(const char* uri) const;
  // Whether a frame may start a file of `uri`: the app's own hosts' may, other
  // hosts' documents only on the user's unspent action in a document of the
  // address's origin, which this spends.
  bool frame_may_save(const char* uri);
  // Whether a followed link of `scheme` may give its file now: a blob: link
  // as its origin's frame may save, a data: link as the document that
  // clicked it, or on the user's click.
  bool link_may_save(WebKitNavigationAction* action, const char* scheme, const char* uri);
  // The first page went elsewhere: the window goes.
  void leave();

  WebKitWebView* view_;
  RequestAccount& account_;
  LinkRules rules_;
  std::vector<std::string> own_hosts_;
  std::string file_link_;                // the address of the file link being followed, if any
  std::optional<FirstPage> first_page_;  // until the first page's response is decided
  bool saving_first_page_ = false;       // the first page is a file, being downloaded
  GObjectPtr<WebKitDownload> download_;  // that download, once it started
};

}  // namespace hv::shell::gtk
