#include "shell_gtk/window/page_watch.h"

#include <string>
#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

// The host and port as the address gives them, as the user would name the site.
std::string site_of(const char* uri) {
  g_autoptr(GUri) parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  if (!host || !*host) return uri ? uri : "";
  std::string site = std::string(host).find(':') == std::string::npos ? host : "[" + std::string(host) + "]";
  if (g_uri_get_port(parsed) != -1) site += ":" + std::to_string(g_uri_get_port(parsed));
  return site;
}

std::optional<NetworkFailureKind> failure_kind(const char* uri, const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return NetworkFailureKind::NameNotResolved;
  if (error->domain == G_TLS_ERROR) {
    if (error->code == G_TLS_ERROR_EOF || error->code == G_TLS_ERROR_MISC ||
        error->code == G_TLS_ERROR_HANDSHAKE)
      return NetworkFailureKind::SecureConnectionCut;
    return std::nullopt;
  }
  if (error->domain != G_IO_ERROR) return std::nullopt;
  switch (error->code) {
    case G_IO_ERROR_CONNECTION_REFUSED: return NetworkFailureKind::Refused;
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE: return NetworkFailureKind::NoRoute;
    case G_IO_ERROR_TIMED_OUT: return NetworkFailureKind::TimedOut;
    case G_IO_ERROR_CONNECTION_CLOSED:
      // Cut while a secure connection was being set up; over plain HTTP the
      // site answered and went, which WebKit's own page tells.
      if (uri && g_str_has_prefix(uri, "https:")) return NetworkFailureKind::SecureConnectionCut;
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<NetworkFailure> network_failure(const char* uri, const GError* error) {
  if (!error) return std::nullopt;
  auto kind = failure_kind(uri, error);
  if (!kind) return std::nullopt;
  return NetworkFailure{.kind = *kind, .host = site_of(uri)};
}

PageWatch::PageWatch(WebKitWebView* view, Report report) : view_(view), report_(std::move(report)) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(terminated_cb), this);
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(responsive_cb), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(load_failed_cb), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(pressed_cb), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(pressed_cb), this);
}

PageWatch::~PageWatch() {
  g_signal_handlers_disconnect_by_data(view_, this);
  if (monitor_) g_signal_handlers_disconnect_by_data(monitor_, this);
}

void PageWatch::report(WindowEventKind kind, NetworkFailure failure) { report_(kind, std::move(failure)); }

void PageWatch::terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  guard_callback("answering a page whose web process ended", [&] {
    auto* watch = static_cast<PageWatch*>(self);
    // An end the program asked for is no crash: the program ends a web
    // process only to load its pages again in a new one (a page that does not
    // respond), and every window whose page it held loads it again, not only
    // the one that asked; the windows a page opened share its process.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(watch->view_);
    if (reason == WEBKIT_WEB_PROCESS_CRASHED) watch->report(WindowEventKind::WebProcessCrashed);
    if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
      watch->report(WindowEventKind::WebProcessOutOfMemory);
  });
}

void PageWatch::responsive_cb(GObject*, GParamSpec*, gpointer self) {
  guard_callback("following whether the page responds", [&] {
    auto* watch = static_cast<PageWatch*>(self);
    watch->report(webkit_web_view_get_is_web_process_responsive(watch->view_)
                      ? WindowEventKind::PageResponsive
                      : WindowEventKind::PageUnresponsive);
  });
}

gboolean PageWatch::load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                   gpointer self) {
  return guard_callback("answering a page that failed to load", [&]() -> gboolean {
    auto failure = network_failure(uri, error);
    if (!failure) return FALSE;
    auto* watch = static_cast<PageWatch*>(self);
    watch->unreachable_uri_ = uri;
    if (!watch->monitor_) {
      watch->monitor_ = g_network_monitor_get_default();
      g_signal_connect(watch->monitor_, "network-changed", G_CALLBACK(network_changed_cb), self);
    }
    watch->report(WindowEventKind::PageUnreachable, std::move(*failure));
    return TRUE;
  });
}

void PageWatch::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guard_callback("following the page shown",
                 [&] { static_cast<PageWatch*>(self)->report(WindowEventKind::PageCommitted); });
}

gboolean PageWatch::pressed_cb(GtkWidget*, GdkEvent*, gpointer self) {
  // The user tries a page that still does not answer, perhaps after Wait.
  guard_callback("following whether the page responds", [&] {
    auto* watch = static_cast<PageWatch*>(self);
    if (!webkit_web_view_get_is_web_process_responsive(watch->view_))
      watch->report(WindowEventKind::PageUnresponsive);
  });
  return FALSE;
}

void PageWatch::network_changed_cb(GNetworkMonitor*, gboolean available, gpointer self) {
  if (!available) return;
  guard_callback("trying the site again on a new network",
                 [&] { static_cast<PageWatch*>(self)->report(WindowEventKind::NetworkAvailable); });
}

}  // namespace hv::shell::gtk
