#include "shell_gtk/web/web_downloads.h"

#include <glib/gstdio.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/callback_guard.h"
#include "base/utf8.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

// One download of the web view and the program's object for it; it lives as
// long as the download object.
struct WebDownloads::Transfer {
  Transfer(WebDownloads* downloads, WebKitDownload* object, std::unique_ptr<WebDownload> handled)
      : owner(downloads),
        webkit(object),
        download(std::move(handled)),
        stall_limit(downloads->stall_limit_) {}
  ~Transfer() { end(); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  WebDownloads* owner;     // null once the owner went
  WebKitDownload* webkit;  // owns this transfer
  std::unique_ptr<WebDownload> download;
  std::chrono::milliseconds stall_limit;
  std::string destination;  // where WebKit writes, once decided
  bool ended = false;
  guint stall_source = 0;

  // No more signals reach the program's object, and the owner forgets it.
  void end() {
    ended = true;
    stop_watching();
    if (owner) owner->running_.erase(this);
    owner = nullptr;
  }

  void fail(const std::string& why) {
    if (ended) return;
    end();
    download->failed(why);
    // WebKit writes into a file of its own next to the destination and
    // removes it only a while after a cancel; a program that quits meanwhile
    // would leave it behind.
    if (!destination.empty()) g_remove((destination + ".wkdownload").c_str());
  }

  // Ends the download from this side; WebKit's own failed and finished
  // signals that follow are ignored.
  void cancel(const std::string& why) {
    fail(why);
    webkit_download_cancel(webkit);
  }

  void watch_for_stall() {
    stop_watching();
    if (!ended) stall_source = g_timeout_add(static_cast<guint>(stall_limit.count()), stalled_cb, this);
  }

  void stop_watching() {
    if (stall_source != 0) g_source_remove(std::exchange(stall_source, 0));
  }

  static gboolean stalled_cb(gpointer data) {
    auto& transfer = *static_cast<Transfer*>(data);
    transfer.stall_source = 0;
    guard_callback("a stalled download", [&] {
      transfer.cancel("no data arrived for " + std::to_string(transfer.stall_limit.count()) + " ms");
    });
    return G_SOURCE_REMOVE;
  }
};

namespace {

using Transfer = WebDownloads::Transfer;

// The transfer of a WebKit download, which it owns.
constexpr const char* kTransferKey = "harbovane-transfer";

// The name WebKit suggests for a data: address without a name of its own
// (no download attribute) is the address's tail, "plain;base64,aGVsbG8="
// and perhaps an extension; such a download is called "download" with its
// type's extension instead.
std::string suggested_name(WebKitDownload* download, const char* suggested) {
  std::string name = suggested ? suggested : "";
  WebKitURIRequest* request = webkit_download_get_request(download);
  const std::string_view uri = request ? webkit_uri_request_get_uri(request) : "";
  if (g_ascii_strncasecmp(uri.data(), "data:", 5) != 0) return name;
  const auto tail = uri.substr(std::min(uri.size(), std::max<std::size_t>(uri.rfind('/') + 1, 5)));
  if (!name.empty() && name != tail && !name.starts_with(std::string(tail) + '.')) return name;
  static constexpr std::pair<std::string_view, std::string_view> kExtensions[] = {
      {"text/plain", ".txt"},        {"text/html", ".html"},      {"text/csv", ".csv"},
      {"application/json", ".json"}, {"application/pdf", ".pdf"}, {"image/png", ".png"},
      {"image/jpeg", ".jpg"},        {"image/gif", ".gif"},       {"image/svg+xml", ".svg"},
      {"image/webp", ".webp"},
  };
  WebKitURIResponse* response = webkit_download_get_response(download);
  const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  for (const auto& [known, extension] : kExtensions) {
    if (type && known == type) return "download" + std::string(extension);
  }
  return "download";
}

gboolean decide_destination_cb(WebKitDownload* download, const char* suggested, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  guard_callback("choosing a download's destination", [&] {
    auto destination = transfer.download->destination(suggested_name(download, suggested));
    if (!destination) return transfer.cancel(destination.error().message);
    // The program's destination is a fresh name; WebKit must not replace
    // anything should it be taken after all.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, destination->c_str());
    transfer.destination = std::move(destination.value());
  });
  return TRUE;
}

std::optional<std::uint64_t> announced_length(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
  if (length == 0) return std::nullopt;
  return length;
}

void received_data_cb(WebKitDownload* download, guint64, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  if (transfer.ended) return;
  guard_callback("a download's progress", [&] {
    transfer.watch_for_stall();
    auto going = transfer.download->received(webkit_download_get_received_data_length(download),
                                             announced_length(download));
    if (!going) transfer.cancel(going.error().message);
  });
}

void failed_cb(WebKitDownload* download, GError* error, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  guard_callback("a failed download", [&] {
    // WebKit gives no reason when a blob: address no longer holds data.
    if (error->message && *error->message) return transfer.fail(error->message);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    transfer.fail("the web view could not read " + (uri ? abbreviate(uri) : std::string("the address")));
  });
}

void finished_cb(WebKitDownload* download, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  // WebKit reports finished after failed too.
  if (transfer.ended) return;
  guard_callback("a finished download", [&] {
    // WebKit reports a body that the server cut short as finished; the
    // announced length tells.
    const guint64 announced = announced_length(download).value_or(0);
    const guint64 received = webkit_download_get_received_data_length(download);
    if (received < announced) {
      return transfer.fail("the server ended the transfer after " + std::to_string(received) + " of " +
                           std::to_string(announced) + " bytes");
    }
    transfer.end();
    transfer.download->finished();
  });
}

}  // namespace

WebDownloads::WebDownloads(WebKitWebContext* context, App& app,
                           std::function<std::shared_ptr<Window>(WebKitWebView*)> window_of,
                           WebDownloadHandler handler, std::chrono::milliseconds stall_limit)
    : context_(context),
      app_(app),
      window_of_(std::move(window_of)),
      handler_(std::move(handler)),
      stall_limit_(stall_limit) {
  handler_id_ = g_signal_connect(context_, "download-started", G_CALLBACK(started_cb), this);
}

WebDownloads::~WebDownloads() {
  g_signal_handler_disconnect(context_, handler_id_);
  cancel_all("the program is quitting");
}

void WebDownloads::cancel_all(const char* why) {
  // Each cancelled transfer leaves the set.
  while (!running_.empty()) (*running_.begin())->cancel(why);
}

void WebDownloads::started_cb(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto& self = *static_cast<WebDownloads*>(data);
  guard_callback("a new download", [&] {
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto handled = self.handler_ ? self.handler_(self.app_, view ? self.window_of_(view) : nullptr) : nullptr;
    if (!handled) return webkit_download_cancel(download);
    auto* transfer = new Transfer(&self, download, std::move(handled));
    g_object_set_data_full(G_OBJECT(download), kTransferKey, transfer,
                           [](gpointer owned) { delete static_cast<Transfer*>(owned); });
    self.running_.insert(transfer);
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), transfer);
    g_signal_connect(download, "received-data", G_CALLBACK(received_data_cb), transfer);
    g_signal_connect(download, "failed", G_CALLBACK(failed_cb), transfer);
    g_signal_connect(download, "finished", G_CALLBACK(finished_cb), transfer);
    transfer->watch_for_stall();
    // The Cancel button may outlive the download: it finds the transfer
    // through WebKit's download, which owns it, while that lives.
    transfer->download->started([weak = GWeakPtr<WebKitDownload>(download)] {
      auto alive = weak.lock();
      auto* running =
          alive ? static_cast<Transfer*>(g_object_get_data(G_OBJECT(alive.get()), kTransferKey)) : nullptr;
      if (running && !running->ended) running->cancel("the download was cancelled");
    });
  });
}

}  // namespace hv::shell::gtk
