#include "shell_gtk/web/sign_in_sites.h"

#include <cerrno>
#include <sstream>
#include <utility>

#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/web/security_origin.h"

namespace hv::shell::gtk {

SignInSites::SignInSites(std::optional<std::filesystem::path> file) : file_(std::move(file)) {
  if (!file_) return;
  gchar* contents = nullptr;
  // A missing file is a program that met no sign-in yet.
  if (!g_file_get_contents(file_->c_str(), &contents, nullptr, nullptr)) return;
  GMallocPtr<gchar> owned(contents);
  std::istringstream lines(contents);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) origins_.insert(line);
  }
}

void SignInSites::add(const std::string& origin) {
  if (!origins_.insert(origin).second || !file_) return;
  std::string contents;
  for (const auto& kept : origins_) contents += kept + "\n";
  const std::string failed =
      "The sites that ask for a sign-in could not be kept in " + file_->string() + ": ";
  if (g_mkdir_with_parents(file_->parent_path().c_str(), 0700) != 0) {
    warn(failed + "its folder could not be made (" + g_strerror(errno) + ")");
    return;
  }
  g_autoptr(GError) error = nullptr;
  if (!g_file_set_contents(file_->c_str(), contents.c_str(), static_cast<gssize>(contents.size()), &error))
    warn(failed + error->message);
}

StartPageSignIn::StartPageSignIn(WebKitWebView* view, std::shared_ptr<SignInSites> sites)
    : view_(view), sites_(std::move(sites)) {
  g_signal_connect(view_, "authenticate", G_CALLBACK(authenticate_cb), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(load_failed_cb), this);
}

StartPageSignIn::~StartPageSignIn() { g_signal_handlers_disconnect_by_data(view_, this); }

void StartPageSignIn::load(const std::string& uri) {
  start_uri_ = uri;
  start_origin_ = uri_origin(uri.c_str());
  retries_ = 0;
  request_start_page();
}

void StartPageSignIn::request_start_page() {
  started_ = false;
  unseen_ = false;
  if (start_origin_.empty() || !sites_->contains(start_origin_)) {
    webkit_web_view_load_uri(view_, start_uri_.c_str());
    return;
  }
  // Asked of the server rather than taken from the cache: it answers 401 while
  // the session holds no credentials, and WebKit's dialog asks before the page runs.
  GObjectPtr<WebKitURIRequest> request(webkit_uri_request_new(start_uri_.c_str()));
  soup_message_headers_replace(webkit_uri_request_get_http_headers(request.get()), "Cache-Control",
                               "no-cache");
  webkit_web_view_load_request(view_, request.get());
}

gboolean StartPageSignIn::authenticate_cb(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                          gpointer self) {
  return guard_callback("a sign-in the page's server asks for", [&]() -> gboolean {
    auto* sign_in = static_cast<StartPageSignIn*>(self);
    // The proxy's sign-in is the user's own network's.
    if (webkit_authentication_request_is_for_proxy(request)) return FALSE;
    WebKitSecurityOrigin* asking = webkit_authentication_request_get_security_origin(request);
    const char* host = asking ? webkit_security_origin_get_host(asking) : nullptr;
    const std::string asking_host = host ? host : "";
    const std::string origin = take_origin_text(asking);
    // WebKit's dialog shows the server's own text over the app: only the
    // host of the document shown may put it there, never another host's
    // frame or file in it.
    const char* uri = webkit_web_view_get_uri(view);
    g_autoptr(GUri) shown = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    const char* shown_host = shown ? g_uri_get_host(shown) : nullptr;
    if (asking_host.empty() || !shown_host || g_ascii_strcasecmp(asking_host.c_str(), shown_host) != 0) {
      // Without credentials: the server's refusal shows, as after a dialog the user cancelled.
      webkit_authentication_request_authenticate(request, nullptr);
      return TRUE;
    }
    if (origin == sign_in->start_origin_) sign_in->sites_->add(origin);
    // On a busy machine the server's refusal can come before WebKit reports
    // the start page's load started, and WebKit cancels every sign-in it
    // holds when it does: its dialog goes before the user saw it.
    if (!sign_in->started_) sign_in->unseen_ = true;
    // WebKit's own dialog asks.
    return FALSE;
  });
}

void StartPageSignIn::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  guard_callback("following the start page's load", [&] {
    auto* sign_in = static_cast<StartPageSignIn*>(self);
    if (event == WEBKIT_LOAD_STARTED) sign_in->started_ = true;
    if (event == WEBKIT_LOAD_FINISHED) sign_in->unseen_ = false;
  });
}

gboolean StartPageSignIn::load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                         gpointer self) {
  return guard_callback("asking for the start page's sign-in again", [&]() -> gboolean {
    auto* sign_in = static_cast<StartPageSignIn*>(self);
    if (!sign_in->unseen_ || !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
      return FALSE;
    sign_in->unseen_ = false;
    // The load WebKit cancelled with the dialog: asked again, the refusal
    // comes after the load started and the dialog stays. Bounded, so a
    // machine where it never does is not asked without end.
    if (++sign_in->retries_ > kRetries) return FALSE;
    sign_in->request_start_page();
    return TRUE;
  });
}

}  // namespace hv::shell::gtk
