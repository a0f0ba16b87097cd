#include "app/notice.h"

#include <cstdlib>
#include <string_view>

#include "base/json/writer.h"
#include "base/utf8.h"

namespace hv {

std::string get_download_message(NoticeKind kind) {
  const char* lang = std::getenv("LANG");
  std::string_view value = lang == nullptr ? std::string_view() : std::string_view(lang);
  bool chinese = value.size() >= 2 && value.substr(0, 2) == "zh" && is_valid_utf8(value);
  switch (kind) {
    case NoticeKind::Started: return chinese ? "开始下载中~" : "Start downloading~";
    case NoticeKind::Saved:
      return chinese ? "下载成功，已保存到下载目录~" : "Download successful, saved to download directory~";
    case NoticeKind::Failed:
      return chinese ? "下载失败，请检查你的网络连接~"
                     : "Download failed, please check your network connection~";
    case NoticeKind::DiskFull:
      return chinese ? "下载失败，磁盘空间不足~" : "Download failed, the disk is full~";
    case NoticeKind::Cancelled: return chinese ? "下载已取消~" : "Download cancelled~";
  }
  return {};
}

void show_toast(shell::Window& window, const std::string& message) {
  // A window that refuses the script (it is closing, or the program is
  // shutting down) shows no toast; the download goes on regardless. A page
  // that cannot show it (still loading, or its notices broken by the page)
  // leaves it to the window's own notice bar.
  (void)window.evaluate_script_or("lumoToast(" + json::quoted(message) + ");",
                                  [&window, message] { (void)window.show_notice(message); });
}

void notify_download(const std::shared_ptr<shell::Window>& window, NoticeKind kind) {
  if (window) show_toast(*window, get_download_message(kind));
}

}  // namespace hv
