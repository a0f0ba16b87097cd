#pragma once

// Drives the downloads that the web view starts by itself (responses it
// cannot show, such as attachments, and blob: or data: links that no page
// script handled) through the program's WebDownloadHandler, which says where
// each file goes. Without a handler they are cancelled. A download that
// receives nothing for the stall limit is given up, and the ones still
// running when this object goes are cancelled.

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>

#include "shell/app.h"
#include "shell/web_download_handler.h"
#include "shell/window.h"

namespace hv::shell::gtk {

class WebDownloads {
 public:
  static constexpr std::chrono::seconds kStallLimit{60};

  // `window_of` tells the window that answers for a download's web view
  // (none for a download without one, or of a view no window holds).
  WebDownloads(WebKitWebContext* context, App& app,
               std::function<std::shared_ptr<Window>(WebKitWebView*)> window_of, WebDownloadHandler handler,
               std::chrono::milliseconds stall_limit = kStallLimit);
  ~WebDownloads();

  WebDownloads(const WebDownloads&) = delete;
  WebDownloads& operator=(const WebDownloads&) = delete;

  // Cancels every download still running; each one's failed() hears why.
  void cancel_all(const char* why);

  struct Transfer;

 private:
  static void started_cb(WebKitWebContext* context, WebKitDownload* download, gpointer self);

  WebKitWebContext* context_;
  App& app_;
  std::function<std::shared_ptr<Window>(WebKitWebView*)> window_of_;
  WebDownloadHandler handler_;
  std::chrono::milliseconds stall_limit_;
  std::set<Transfer*> running_;
  gulong handler_id_ = 0;
};

}  // namespace hv::shell::gtk
