#pragma once

// Saves the downloads that the web view starts by itself — responses it cannot
// show, such as attachments, and blob: or data: links that no page script
// handled — into the Downloads directory the way the download commands do:
// under a free name, never replacing a file, with the same notices.

#include <webkit2/webkit2.h>

#include "shell/app.h"

namespace hv::shell::gtk {

class WebDownloads {
 public:
  WebDownloads(WebKitWebContext* context, App& app);
  ~WebDownloads();

  WebDownloads(const WebDownloads&) = delete;
  WebDownloads& operator=(const WebDownloads&) = delete;

 private:
  static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);

  WebKitWebContext* context_;
  App& app_;
  gulong handler_id_ = 0;
};

}  // namespace hv::shell::gtk
