#pragma once

// Drives the downloads that the web view starts by itself (responses it
// cannot show, such as attachments, and blob: or data: links that no page
// script handled) through the program's WebDownloadHandler, which says where
// each file goes. Without a handler they are cancelled.

#include <webkit2/webkit2.h>

#include "shell/app.h"
#include "shell/web_download.h"

namespace hv::shell::gtk {

class WebDownloads {
 public:
  WebDownloads(WebKitWebContext* context, App& app, WebDownloadHandler handler);
  ~WebDownloads();

  WebDownloads(const WebDownloads&) = delete;
  WebDownloads& operator=(const WebDownloads&) = delete;

 private:
  static void started_cb(WebKitWebContext* context, WebKitDownload* download, gpointer self);

  WebKitWebContext* context_;
  App& app_;
  WebDownloadHandler handler_;
  gulong handler_id_ = 0;
};

}  // namespace hv::shell::gtk
