#include "shell_gtk/web/navigation_policy.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell/bridge_access.h"
#include "shell_gtk/desktop/open_outside.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/web/content_scheme.h"
#include "shell_gtk/web/security_origin.h"

namespace hv::shell::gtk {
namespace {

// The schemes the view shows itself; every other one belongs to the desktop.
bool is_shown_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 9> kShown = {
      "http", "https", "file", "data", "blob", "about", "javascript", kContentScheme, "webkit-pdfjs-viewer"};
  return std::ranges::find(kShown, scheme) != kShown.end();
}

bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

void open_in_browser(const char* uri) {
  open_outside(uri, [](Result<void> done) {
    if (!done) warn(done.error().message);
  });
}

std::string without_fragment(std::string_view url) { return std::string(url.substr(0, url.find('#'))); }

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  char* disposition = nullptr;
  if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  GMallocPtr<char> owned(disposition);
  return g_ascii_strcasecmp(disposition, "attachment") == 0;
}

bool is_web_page(WebKitURIResponse* response) {
  const char* type = webkit_uri_response_get_mime_type(response);
  const std::string mime = ascii_lower(type ? type : "");
  return mime == "text/html" || mime == "application/xhtml+xml";
}

// A response with a body to keep: an error page, an empty answer or one
// that WebKit turns into no document anyway is left to WebKit.
bool has_content(WebKitURIResponse* response) {
  const guint status = webkit_uri_response_get_status_code(response);
  return status == 0 || (status >= 200 && status < 300 && status != 204 && status != 205);
}

}  // namespace

NavigationPolicy::NavigationPolicy(WebKitWebView* view, RequestAccount& account, LinkRules rules,
                                   std::vector<std::string> own_hosts, std::optional<FirstPage> first_page)
    : view_(view),
      account_(account),
      rules_(std::move(rules)),
      own_hosts_(std::move(own_hosts)),
      first_page_(std::move(first_page)) {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy_cb), this);
  if (first_page_) {
    g_signal_connect(webkit_web_view_get_context(view_), "download-started", G_CALLBACK(download_started_cb),
                     this);
  }
}

NavigationPolicy::~NavigationPolicy() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(view_), this);
  if (download_) g_signal_handlers_disconnect_by_data(download_.get(), this);
}

gboolean NavigationPolicy::decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer self) {
  return guard_callback("deciding where a navigation leads", [&]() -> gboolean {
    auto& policy = *static_cast<NavigationPolicy*>(self);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        return policy.navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        return policy.response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        return policy.new_window(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      default: return FALSE;
    }
  });
}

void NavigationPolicy::download_started_cb(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  guard_callback("following the file of a window's first page", [&] {
    auto& policy = *static_cast<NavigationPolicy*>(self);
    if (!policy.saving_first_page_ || policy.download_ ||
        webkit_download_get_web_view(download) != policy.view_)
      return;
    policy.download_ = retain(download);
    g_signal_connect(download, "failed", G_CALLBACK(download_failed_cb), self);
    g_signal_connect(download, "finished", G_CALLBACK(download_ended_cb), self);
  });
}

void NavigationPolicy::download_ended_cb(WebKitDownload*, gpointer self) {
  guard_callback("closing a window whose file is saved", [self] {
    auto& policy = *static_cast<NavigationPolicy*>(self);
    if (policy.saving_first_page_) policy.leave();
  });
}

void NavigationPolicy::download_failed_cb(WebKitDownload* download, GError*, gpointer self) {
  download_ended_cb(download, self);
}

bool NavigationPolicy::navigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  if (!scheme) return false;
  const bool leaves = first_page_ && first_page_->blank && is_foreign_page(uri);
  if (!is_shown_scheme(scheme) || leaves) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    // A page may not start a desktop program on its own, only on the user's
    // click or key, once for each; a window the user's action opened asked
    // for it already.
    if (leaves || (webkit_navigation_action_is_user_gesture(action) && account_.actions().spend_any()))
      open_in_browser(uri);
    if (first_page_) leave();
    return true;
  }
  // A blob: or data: link is a file the moment it is followed, and no
  // response decision comes for it.
  if (!link_may_save(action, scheme, uri)) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  if (webkit_navigation_action_is_redirect(action)) {
    if (!file_link_.empty()) file_link_ = uri;
  } else if (is_file_link(action, uri)) {
    file_link_ = uri;
  }
  return false;
}

bool NavigationPolicy::is_foreign_page(const char* uri) const {
  const char* scheme = g_uri_peek_scheme(uri);
  return scheme && is_web_scheme(scheme) && !is_own_address(uri, own_hosts_);
}

bool NavigationPolicy::new_window(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return false;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri || !is_foreign_page(uri)) return false;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  if (webkit_navigation_action_is_user_gesture(action) && account_.actions().spend_any())
    open_in_browser(uri);
  return true;
}

bool NavigationPolicy::link_may_save(WebKitNavigationAction* action, const char* scheme, const char* uri) {
  if (g_ascii_strcasecmp(scheme, "blob") == 0) return frame_may_save(uri);
  if (g_ascii_strcasecmp(scheme, "data") != 0 ||
      webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return true;
  // A data: address names no origin: the document that clicked it by script
  // is the one the extension saw, and a link the user clicked spends the
  // click.
  const auto clicking = account_.asking("link");
  if (clicking.empty())
    return webkit_navigation_action_is_user_gesture(action) && account_.actions().spend_any();
  return frame_may_save(clicking.c_str());
}

bool NavigationPolicy::frame_may_save(const char* uri) {
  // A blob: address names the origin that made it.
  const char* address = g_ascii_strncasecmp(uri, "blob:", 5) == 0 ? uri + 5 : uri;
  if (is_own_address(address, own_hosts_)) return true;
  const auto origin = uri_origin(address);
  return !origin.empty() && account_.actions().spend(origin);
}

void NavigationPolicy::leave() {
  saving_first_page_ = false;
  auto leave = std::move(first_page_->leave);
  first_page_.reset();
  if (leave) leave();
}

bool NavigationPolicy::is_file_link(WebKitNavigationAction* action, const std::string& url) const {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return false;
  if (!is_web_scheme(g_uri_peek_scheme(url.c_str()))) return false;
  const char* page = webkit_web_view_get_uri(view_);
  // A place within the page shown already is never a file.
  if (page && without_fragment(page) == without_fragment(url)) return false;
  const auto host = page ? url_host(page) : std::nullopt;
  if (host && std::ranges::find(rules_.no_download_hosts, *host) != rules_.no_download_hosts.end())
    return false;
  const bool command =
      (webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
  return command || has_file_extension(url, rules_);
}

bool NavigationPolicy::response(WebKitResponsePolicyDecision* decision) {
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    // A frame's file: WebKit saves what it cannot show, unless the frame may
    // not start it.
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    const bool file =
        is_attachment(response) || !webkit_response_policy_decision_is_mime_type_supported(decision);
    if (!file || !uri || frame_may_save(uri)) return false;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  const bool file_link = uri && !file_link_.empty() && file_link_ == uri;
  file_link_.clear();
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const bool content = has_content(response);
  const bool saved = content && (is_attachment(response) ||
                                 !webkit_response_policy_decision_is_mime_type_supported(decision) ||
                                 (file_link && !is_web_page(response)));
  // A window's first page is decided now: the window stays with it, or, for
  // a file, hides and goes when the download has ended (a download whose page
  // went stalls).
  if (first_page_ && uri && !g_str_has_prefix(uri, "about:")) {
    if (saved) {
      saving_first_page_ = true;
      first_page_->hide();
    } else {
      first_page_.reset();
    }
  }
  if (saved) {
    // The page stays as it was; the download goes to the program's handler.
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  } else if (content) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
  }
  return content;
}

}  // namespace hv::shell::gtk
