#pragma once

// What the user is told about a download: the notice texts and the toast that
// shows them in the page.

#include <memory>
#include <string>

#include "shell/window.h"

namespace hv {

// Failed and DiskFull are both the failure notice; DiskFull says why.
enum class NoticeKind { Started, Saved, Failed, DiskFull, Cancelled };

// The notice text in the user's language, chosen by LANG at every call.
std::string get_download_message(NoticeKind kind);

// Shows `message` as a toast in the window's page. Any thread; does not wait.
void show_toast(shell::Window& window, const std::string& message);

// Shows the notice as a toast in `window`; nothing when the window is gone.
void notify_download(const std::shared_ptr<shell::Window>& window, NoticeKind kind);

}  // namespace hv
