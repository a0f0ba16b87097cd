#pragma once

// One web view's permission traffic: its requests and permission-state
// queries go to the program's PermissionHandler, its notifications to the
// desktop, and its questions to a prompt in the window. When the page goes
// (another document, a crashed web process) its open questions are dismissed.
// The window's request account says which document asked, and whether the
// user acted in it.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/permission.h"
#include "shell/window.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/web/request_account.h"
#include "shell_gtk/window/permission_prompt.h"
#include "shell_gtk/window/window_layout.h"

namespace hv::shell::gtk {

class PagePermissions {
 public:
  // `window` owns this object, the web view and `layout`; the page's
  // notifications go to `notify`.
  PagePermissions(Window& window, WebKitWebView* view, WindowLayout& layout,
                  std::shared_ptr<RequestAccount> account, std::shared_ptr<PermissionHandler> handler,
                  std::function<void(WebKitNotification*)> notify);
  ~PagePermissions();
  PagePermissions(const PagePermissions&) = delete;
  PagePermissions& operator=(const PagePermissions&) = delete;

  void prompt(std::string question, std::function<void(PromptAnswer)> answer);

 private:
  static gboolean permission_request_cb(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static gboolean query_permission_state_cb(WebKitWebView* view, WebKitPermissionStateQuery* query,
                                            gpointer self);
  static gboolean show_notification_cb(WebKitWebView* view, WebKitNotification* notification, gpointer self);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void web_process_terminated_cb(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);

  Window& window_;
  GObjectPtr<WebKitWebView> view_;
  std::shared_ptr<RequestAccount> account_;
  std::shared_ptr<PermissionHandler> handler_;
  std::function<void(WebKitNotification*)> notify_;
  PermissionPrompt prompt_;
};

// Answers the web context's start-up question for the notification decisions
// the handler remembers, so that Notification.permission is right at once.
void initialize_notification_permissions(WebKitWebContext* context,
                                         std::shared_ptr<PermissionHandler> handler);

}  // namespace hv::shell::gtk
