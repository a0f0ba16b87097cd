#pragma once

// The web view's own downloads (attachments, blob: and data: links that no
// page script took), saved the way the download commands save: a free name in
// the Downloads directory, never replacing a file, the same notices.

#include <memory>

#include "app/naming.h"
#include "shell/app.h"
#include "shell/web_download_handler.h"
#include "shell/window.h"

namespace hv {

// What the program's handler for them returns: one download, named through
// `names`, with its notices and transfer in `window` (none: nowhere).
std::unique_ptr<shell::WebDownload> save_web_download(shell::App& app, NameMemo& names,
                                                      std::shared_ptr<shell::Window> window);

}  // namespace hv
