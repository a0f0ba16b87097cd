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
}

StartPageSignIn::~StartPageSignIn() { g_signal_handlers_disconnect_by_data(view_, this); }

void StartPageSignIn::load(const std::string& uri) {
  start_origin_ = uri_origin(uri.c_str());
  if (start_origin_.empty() || !sites_->contains(start_origin_)) {
    webkit_web_view_load_uri(view_, uri.c_str());
    return;
  }
  // Asked of the server rather than taken from the cache: it answers 401 while
  // the session holds no credentials, and WebKit's dialog asks before the page runs.
  GObjectPtr<WebKitURIRequest> request(webkit_uri_request_new(uri.c_str()));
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
    // WebKit's own dialog asks.
    return FALSE;
  });
}

}  // namespace hv::shell::gtk
