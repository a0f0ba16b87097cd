#pragma once

// A download that the web view makes by itself: a response it cannot show, or
// an anchor whose address is a blob: or data: URL that no page script took.
// The shell drives the transfer; the program decides where the file goes and
// what the user is told.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace hv::shell {

class App;
class Window;

// One web-view download, told of each step on the main thread.
class WebDownload {
 public:
  virtual ~WebDownload() = default;

  // The download has begun; nothing of it is known yet. `cancel` stops it
  // (main thread), and failed() follows; once the download has ended it does
  // nothing, also after this object is gone.
  virtual void started(std::function<void()> cancel) = 0;

  // The path the web view writes the body to, for the name the response
  // suggests (empty when it suggests none). An error cancels the download,
  // and failed() follows with it.
  virtual Result<std::string> destination(std::string_view suggested_name) = 0;
  // `received` bytes of the body are at the destination, of `total` when the
  // response announced it. An error cancels the download, and failed()
  // follows with it.
  virtual Result<void> received(std::uint64_t received, std::optional<std::uint64_t> total) = 0;
  // The whole body is at the destination.
  virtual void finished() = 0;
  // The download ended without a complete body; called at most once, and
  // never after finished().
  virtual void failed(const std::string& why) = 0;
};

// Called as each web-view download starts, with the window whose page it is
// of (a window opened for the file alone, which never shows, hands it to the
// window that opened it); null when that window is gone. A download the
// handler gives no object for is cancelled. The shell gives up a download
// that receives nothing for 60 seconds, as the HTTP client does.
using WebDownloadHandler = std::function<std::unique_ptr<WebDownload>(App&, std::shared_ptr<Window>)>;

}  // namespace hv::shell
