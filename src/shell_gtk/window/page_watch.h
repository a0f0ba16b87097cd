#pragma once

// The watch on a window's page that tells the window what went wrong with
// it: its web process ended (crashed, or ended by WebKit for its memory; one
// the program ended is loaded again in a new process), it
// stopped or went back to responding, its site could not be reached (WebKit's
// own error page is then left out, as the window shows its own), a page was
// shown. The desktop's network monitor is asked only once a site could not be
// reached, and from then on says when the network comes back.

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/builder.h"
#include "shell/network_failure.h"

namespace hv::shell::gtk {

// The failure of the network in a page load's `error` for `uri`, or none
// when it is something else (a cancelled load, the site's own answer).
std::optional<NetworkFailure> network_failure(const char* uri, const GError* error);

class PageWatch {
 public:
  using Report = std::function<void(WindowEventKind kind, NetworkFailure failure)>;

  PageWatch(WebKitWebView* view, Report report);
  ~PageWatch();
  PageWatch(const PageWatch&) = delete;
  PageWatch& operator=(const PageWatch&) = delete;

  // The address of the last page whose site could not be reached.
  const std::string& unreachable_uri() const { return unreachable_uri_; }

 private:
  static void terminated_cb(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void responsive_cb(GObject* view, GParamSpec* property, gpointer self);
  static gboolean load_failed_cb(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
  static void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean pressed_cb(GtkWidget* view, GdkEvent* event, gpointer self);
  static void network_changed_cb(GNetworkMonitor* monitor, gboolean available, gpointer self);

  void report(WindowEventKind kind, NetworkFailure failure = {});

  WebKitWebView* view_;
  Report report_;
  GNetworkMonitor* monitor_ = nullptr;  // the process's own, once asked for
  std::string unreachable_uri_;
};

}  // namespace hv::shell::gtk
