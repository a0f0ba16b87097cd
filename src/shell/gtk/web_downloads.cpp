#include "shell/gtk/web_downloads.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/download_target.h"
#include "app/pending_file.h"
#include "app/window.h"

namespace hv::shell::gtk {
namespace {

// One download of the web view. WebKit writes it under a hidden name; only a
// complete file is given its real name, so a failed download leaves nothing
// and no file is ever replaced.
struct Transfer {
  Transfer(App& owner, std::shared_ptr<Window> main_window) : app(owner), window(std::move(main_window)) {}

  App& app;
  std::shared_ptr<Window> window;
  std::optional<DownloadTarget> target;
  std::string temp_path;
  bool failed = false;

  void fail(const std::string& why) {
    failed = true;
    if (!temp_path.empty()) ::unlink(temp_path.c_str());
    std::fprintf(stderr, "harbovane: download failed: %s\n", why.c_str());
    notify_download(window, NoticeKind::Failed);
  }
};

gboolean decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  notify_download(transfer.window, NoticeKind::Started);
  auto target = choose_download_target(transfer.app, suggested ? suggested : "");
  if (!target) {
    transfer.fail(target.error().message);
    webkit_download_cancel(download);
    return TRUE;
  }
  transfer.temp_path = PendingFile::temp_path_in(target->dir);
  transfer.target = std::move(target.value());
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, transfer.temp_path.c_str());
  return TRUE;
}

void failed(WebKitDownload*, GError* error, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  // A download cancelled for want of a place has been reported already.
  if (!transfer.failed) transfer.fail(error->message);
}

void finished(WebKitDownload* download, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  if (transfer.failed || !transfer.target) return;
  // WebKit reports a body that the server cut short as finished; the
  // announced length tells.
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
  const guint64 received = webkit_download_get_received_data_length(download);
  if (received < announced) {
    return transfer.fail("the server ended the transfer after " + std::to_string(received) + " of " +
                         std::to_string(announced) + " bytes");
  }
  auto file = PendingFile::adopt(transfer.target->dir, std::exchange(transfer.temp_path, {}));
  auto saved = file ? file->commit(transfer.target->path) : Result<std::string>(file.error());
  if (!saved) return transfer.fail(saved.error().message);
  notify_download(transfer.window, NoticeKind::Saved);
}

}  // namespace

WebDownloads::WebDownloads(WebKitWebContext* context, App& app) : context_(context), app_(app) {
  handler_id_ = g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

WebDownloads::~WebDownloads() { g_signal_handler_disconnect(context_, handler_id_); }

void WebDownloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto& app = static_cast<WebDownloads*>(self)->app_;
  auto* transfer = new Transfer(app, app.get_window(kMainWindowLabel));
  // The transfer lives as long as the download object.
  g_object_set_data_full(G_OBJECT(download), "harbovane-transfer", transfer,
                         [](gpointer data) { delete static_cast<Transfer*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), transfer);
  g_signal_connect(download, "failed", G_CALLBACK(failed), transfer);
  g_signal_connect(download, "finished", G_CALLBACK(finished), transfer);
}

}  // namespace hv::shell::gtk
