#pragma once

// The start pages whose sites ask for an HTTP sign-in (Basic, Digest, NTLM),
// fetched from their server again after a restart.
//
// WebKit asks the user for credentials only for asynchronous loads: a page's
// synchronous request that is answered 401 fails without a prompt. On a first
// start the page itself is answered 401, WebKit's sign-in dialog comes and the
// session keeps the credentials for the page's own requests. After a restart
// WebKit shows the page from its disk cache, the session holds no
// credentials, and a page that begins with a synchronous request (as the
// web interfaces of download managers do) fails with no prompt at all.
// Asking the server for such a start page again brings the dialog back
// before the page runs.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace hv::shell::gtk {

// The origins ("http://host:port") whose start pages asked for a sign-in.
class SignInSites {
 public:
  // Kept in `file` across restarts; none: only while the program runs.
  explicit SignInSites(std::optional<std::filesystem::path> file = std::nullopt);

  bool contains(const std::string& origin) const { return origins_.contains(origin); }
  // Remembers `origin` (written through to the file).
  void add(const std::string& origin);

 private:
  std::optional<std::filesystem::path> file_;
  std::set<std::string> origins_;
};

// One web view's start page: loaded from the server when its site asked for
// a sign-in before; a sign-in asked for on the start page's origin is
// remembered; loaded again when WebKit cancelled its sign-in dialog before
// the user saw it. WebKit's own dialog answers a sign-in of the host of the
// document shown; one that another host's frame or file asks for is refused.
class StartPageSignIn {
 public:
  StartPageSignIn(WebKitWebView* view, std::shared_ptr<SignInSites> sites);
  ~StartPageSignIn();
  StartPageSignIn(const StartPageSignIn&) = delete;
  StartPageSignIn& operator=(const StartPageSignIn&) = delete;

  // Loads `uri` as the view's start page.
  void load(const std::string& uri);

 private:
  static constexpr int kRetries = 3;

  void request_start_page();
  static gboolean authenticate_cb(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean load_failed_cb(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);

  WebKitWebView* view_;
  std::shared_ptr<SignInSites> sites_;
  std::string start_uri_;
  std::string start_origin_;
  // The start page's load was reported started.
  bool started_ = false;
  // WebKit's dialog took a sign-in before that, and drops it when it is.
  bool unseen_ = false;
  int retries_ = 0;
};

}  // namespace hv::shell::gtk
