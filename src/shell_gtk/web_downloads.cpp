#include "shell_gtk/web_downloads.h"

#include <memory>
#include <string>
#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

// One download of the web view and the program's object for it.
struct Transfer {
  std::unique_ptr<WebDownload> download;
  bool ended = false;

  void fail(const std::string& why) {
    if (std::exchange(ended, true)) return;
    download->failed(why);
  }
};

gboolean decide_destination_cb(WebKitDownload* download, const char* suggested, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  guard_callback("choosing a download's destination", [&] {
    auto destination = transfer.download->destination(suggested ? suggested : "");
    if (!destination) {
      transfer.fail(destination.error().message);
      webkit_download_cancel(download);
      return;
    }
    // The program's destination is a fresh name; WebKit must not replace
    // anything should it be taken after all.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, destination->c_str());
  });
  return TRUE;
}

void failed_cb(WebKitDownload*, GError* error, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  guard_callback("a failed download", [&] { transfer.fail(error->message); });
}

void finished_cb(WebKitDownload* download, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  // WebKit reports finished after failed too.
  if (transfer.ended) return;
  guard_callback("a finished download", [&] {
    // WebKit reports a body that the server cut short as finished; the
    // announced length tells.
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
    const guint64 received = webkit_download_get_received_data_length(download);
    if (received < announced) {
      return transfer.fail("the server ended the transfer after " + std::to_string(received) + " of " +
                           std::to_string(announced) + " bytes");
    }
    transfer.ended = true;
    transfer.download->finished();
  });
}

}  // namespace

WebDownloads::WebDownloads(WebKitWebContext* context, App& app, WebDownloadHandler handler)
    : context_(context), app_(app), handler_(std::move(handler)) {
  handler_id_ = g_signal_connect(context_, "download-started", G_CALLBACK(started_cb), this);
}

WebDownloads::~WebDownloads() { g_signal_handler_disconnect(context_, handler_id_); }

void WebDownloads::started_cb(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto& self = *static_cast<WebDownloads*>(data);
  guard_callback("a new download", [&] {
    auto handled = self.handler_ ? self.handler_(self.app_) : nullptr;
    if (!handled) return webkit_download_cancel(download);
    // The transfer lives as long as the download object.
    auto* transfer = new Transfer{std::move(handled)};
    g_object_set_data_full(G_OBJECT(download), "harbovane-transfer", transfer,
                           [](gpointer transfer) { delete static_cast<Transfer*>(transfer); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), transfer);
    g_signal_connect(download, "failed", G_CALLBACK(failed_cb), transfer);
    g_signal_connect(download, "finished", G_CALLBACK(finished_cb), transfer);
  });
}

}  // namespace hv::shell::gtk
