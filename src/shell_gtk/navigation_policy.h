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
//   shown when it is one.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/link_rules.h"

namespace hv::shell::gtk {

class NavigationPolicy {
 public:
  NavigationPolicy(WebKitWebView* view, LinkRules rules);
  ~NavigationPolicy();
  NavigationPolicy(const NavigationPolicy&) = delete;
  NavigationPolicy& operator=(const NavigationPolicy&) = delete;

 private:
  static gboolean decide_policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  bool navigation(WebKitNavigationPolicyDecision* decision);
  bool response(WebKitResponsePolicyDecision* decision);
  // Whether a followed link to `url` waits for its response to tell a file.
  bool is_file_link(WebKitNavigationAction* action, const std::string& url) const;

  WebKitWebView* view_;
  LinkRules rules_;
  std::string file_link_;  // the address of the file link being followed, if any
};

}  // namespace hv::shell::gtk
