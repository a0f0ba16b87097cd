#include "shell_gtk/web/page_permissions.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/callback_guard.h"
#include "shell_gtk/web/security_origin.h"

namespace hv::shell::gtk {
namespace {

// What the web process extension announces a document's permission query as.
constexpr const char* kPermissionQuery = "permission-query";

std::vector<PermissionKind> kinds_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::Notifications};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::Geolocation};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::ClipboardRead};
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return {PermissionKind::StorageAccess};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return {PermissionKind::ScreenSharing};
    std::vector<PermissionKind> kinds;
    if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::Camera);
    if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::Microphone);
    return kinds;
  }
  return {};
}

// The site of the frame that asks for its own cookies; empty for the kinds a
// page asks for itself.
std::string frame_site_of(WebKitPermissionRequest* request) {
  if (!WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return "";
  const char* domain = webkit_website_data_access_permission_request_get_requesting_domain(
      WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request));
  return domain ? domain : "";
}

// The kinds any document may ask for, whose asker WebKit does not name: the
// request account tells it. WebKit keeps frames of other hosts from the other
// kinds unless the page's own markup lets them in (the allow attribute of
// their iframe), and those are the page's. Storage access is a frame's
// question to the page it is in, and WebKit names the frame's site itself:
// the page's origin decides.
const char* asked_by_a_document(const std::vector<PermissionKind>& kinds) {
  if (kinds.size() != 1) return nullptr;
  if (kinds[0] == PermissionKind::ClipboardRead) return "clipboard-read";
  if (kinds[0] == PermissionKind::Notifications) return "notifications";
  return nullptr;
}

std::optional<PermissionKind> kind_named(const char* name) {
  static constexpr std::pair<const char*, PermissionKind> kNames[] = {
      {"notifications", PermissionKind::Notifications},   {"camera", PermissionKind::Camera},
      {"microphone", PermissionKind::Microphone},         {"geolocation", PermissionKind::Geolocation},
      {"display-capture", PermissionKind::ScreenSharing}, {"clipboard-read", PermissionKind::ClipboardRead},
  };
  for (const auto& [known, kind] : kNames) {
    if (g_strcmp0(name, known) == 0) return kind;
  }
  return std::nullopt;
}

// Holds WebKit's request until it is answered; a request dropped unanswered
// is denied, so the page is never left waiting.
class PendingRequest {
 public:
  explicit PendingRequest(WebKitPermissionRequest* request) : request_(retain(request)) {}
  ~PendingRequest() {
    if (request_) webkit_permission_request_deny(request_.get());
  }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  void answer(bool allowed) {
    if (!request_) return;
    if (allowed) {
      webkit_permission_request_allow(request_.get());
    } else {
      webkit_permission_request_deny(request_.get());
    }
    request_.reset();
  }

 private:
  GObjectPtr<WebKitPermissionRequest> request_;
};

struct NotificationStart {
  std::shared_ptr<PermissionHandler> handler;
};

GList* origin_list(const std::vector<std::string>& origins) {
  GList* list = nullptr;
  for (const auto& origin : origins) {
    if (auto* parsed = webkit_security_origin_new_for_uri(origin.c_str()))
      list = g_list_prepend(list, parsed);
  }
  return g_list_reverse(list);
}

void free_origin_list(GList* list) {
  g_list_free_full(list, [](gpointer origin) {
    webkit_security_origin_unref(static_cast<WebKitSecurityOrigin*>(origin));
  });
}

void initialize_notification_permissions_cb(WebKitWebContext* context, gpointer data) {
  guard_callback("restoring notification permissions", [&] {
    auto origins = static_cast<NotificationStart*>(data)->handler->notification_origins();
    GList* allowed = origin_list(origins.allowed);
    GList* denied = origin_list(origins.denied);
    webkit_web_context_initialize_notification_permissions(context, allowed, denied);
    free_origin_list(allowed);
    free_origin_list(denied);
  });
}

}  // namespace

PagePermissions::PagePermissions(Window& window, WebKitWebView* view, WindowLayout& layout,
                                 std::shared_ptr<RequestAccount> account,
                                 std::shared_ptr<PermissionHandler> handler,
                                 std::function<void(WebKitNotification*)> notify)
    : window_(window),
      view_(retain(view)),
      account_(std::move(account)),
      handler_(std::move(handler)),
      notify_(std::move(notify)),
      prompt_(layout, view) {
  // Camera and microphone exist for pages only with media streams on.
  webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view), TRUE);
  g_signal_connect(view, "permission-request", G_CALLBACK(permission_request_cb), this);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(query_permission_state_cb), this);
  g_signal_connect(view, "show-notification", G_CALLBACK(show_notification_cb), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);
}

PagePermissions::~PagePermissions() { g_signal_handlers_disconnect_by_data(view_.get(), this); }

void PagePermissions::prompt(std::string question, std::function<void(PromptAnswer)> answer) {
  prompt_.ask(std::move(question), std::move(answer));
}

gboolean PagePermissions::permission_request_cb(WebKitWebView* view, WebKitPermissionRequest* request,
                                                gpointer self) {
  return guard_callback("a permission request", [&]() -> gboolean {
    auto kinds = kinds_of(request);
    // Anything else (pointer lock, device names) gets WebKit's own answer,
    // which is no.
    if (kinds.empty()) return FALSE;
    auto& permissions = *static_cast<PagePermissions*>(self);
    auto pending = std::make_shared<PendingRequest>(request);
    const char* asked = asked_by_a_document(kinds);
    // A request of a kind that any document may make belongs to the document
    // whose call is under way; when none is (a call the extension did not
    // see), the asker cannot be told, and an empty origin is denied.
    auto origin = asked ? permissions.account_->asking(asked) : uri_origin(webkit_web_view_get_uri(view));
    // WebKit asks for those kinds only while it handles the user's input, and
    // the input must be the asking document's own; the others need none.
    std::function<bool()> user_action = [] { return true; };
    if (asked) {
      user_action = [account = std::weak_ptr(permissions.account_), origin] {
        auto held = account.lock();
        return held && held->actions().spend(origin);
      };
    }
    permissions.handler_->request(permissions.window_,
                                  PermissionRequest{std::move(origin), std::move(kinds),
                                                    [pending](bool allowed) { pending->answer(allowed); },
                                                    frame_site_of(request), std::move(user_action)});
    return TRUE;
  });
}

gboolean PagePermissions::query_permission_state_cb(WebKitWebView*, WebKitPermissionStateQuery* query,
                                                    gpointer self) {
  return guard_callback("a permission query", [&]() -> gboolean {
    auto kind = kind_named(webkit_permission_state_query_get_name(query));
    if (!kind) return FALSE;
    auto& permissions = *static_cast<PagePermissions*>(self);
    // WebKit names the top document's origin for a query of any frame; the
    // request account knows the document whose query this is. WebKit
    // answers frames of other hosts itself for the other kinds, unless the
    // page's own markup lets them ask, but asks here about notifications for
    // every frame: one that cannot be told is answered as no document's.
    auto origin = permissions.account_->asking(kPermissionQuery);
    if (origin.empty() && *kind != PermissionKind::Notifications)
      origin = origin_text(webkit_permission_state_query_get_security_origin(query));
    const auto state = origin.empty() ? PermissionState::Prompt
                                      : permissions.handler_->state(permissions.window_, origin, *kind);
    webkit_permission_state_query_finish(query,
                                         state == PermissionState::Granted  ? WEBKIT_PERMISSION_STATE_GRANTED
                                         : state == PermissionState::Denied ? WEBKIT_PERMISSION_STATE_DENIED
                                                                            : WEBKIT_PERMISSION_STATE_PROMPT);
    return TRUE;
  });
}

gboolean PagePermissions::show_notification_cb(WebKitWebView*, WebKitNotification* notification,
                                               gpointer self) {
  return guard_callback("showing a notification", [&]() -> gboolean {
    static_cast<PagePermissions*>(self)->notify_(notification);
    return TRUE;
  });
}

void PagePermissions::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guard_callback("a new page", [&] { static_cast<PagePermissions*>(self)->prompt_.dismiss_all(); });
}

void PagePermissions::web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason,
                                                gpointer self) {
  guard_callback("a page that ended", [&] { static_cast<PagePermissions*>(self)->prompt_.dismiss_all(); });
}

void initialize_notification_permissions(WebKitWebContext* context,
                                         std::shared_ptr<PermissionHandler> handler) {
  g_signal_connect_data(
      context, "initialize-notification-permissions", G_CALLBACK(initialize_notification_permissions_cb),
      new NotificationStart{std::move(handler)},
      [](gpointer data, GClosure*) { delete static_cast<NotificationStart*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace hv::shell::gtk
