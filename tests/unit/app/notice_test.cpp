// The download notices: language chosen by LANG alone, and the exact script
// handed to the window.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "app/notice.h"
#include "support/fake_window.h"

namespace hv {
namespace {

// Sets (or unsets) an environment variable for the scope's lifetime.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; the string literals
  // used here do.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv or
    // unsetenv below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // A variable that was unset before is unset again rather than left empty, since programs can
    // tell the two apart.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Both lists follow the order of all_messages: started, saved, failed, disk full, cancelled. A new
// kind needs a place in all three.
const std::vector<std::string> kEnglish = {
    "Start downloading~",
    "Download successful, saved to download directory~",
    "Download failed, please check your network connection~",
    "Download failed, the disk is full~",
    "Download cancelled~",
};
const std::vector<std::string> kChinese = {
    "开始下载中~", "下载成功，已保存到下载目录~", "下载失败，请检查你的网络连接~", "下载失败，磁盘空间不足~",
    "下载已取消~",
};

std::vector<std::string> all_messages() {
  return {get_download_message(NoticeKind::Started), get_download_message(NoticeKind::Saved),
          get_download_message(NoticeKind::Failed), get_download_message(NoticeKind::DiskFull),
          get_download_message(NoticeKind::Cancelled)};
}

TEST(NoticeTest, LanguageFollowsLangOnly) {
  struct Case {
    std::optional<std::string> lang;
    std::optional<std::string> lc_all;
    // Refers to one of the two lists above, which live as long as the program, so no case copies
    // its messages.
    const std::vector<std::string>& expected;
  };
  // A LANG beginning with lower-case "zh" selects Chinese, so "zh" alone is enough while "ZH_CN"
  // and "z" are not. A value with a byte that is not valid UTF-8 counts as English despite its
  // beginning. LC_ALL sways the choice in neither direction.
  const Case cases[] = {
      {"zh_CN.UTF-8", std::nullopt, kChinese}, {"zh_TW.UTF-8", std::nullopt, kChinese},
      {"zh", std::nullopt, kChinese},          {"zh_CN.UTF-8", "en_US.UTF-8", kChinese},
      {"ZH_CN", std::nullopt, kEnglish},       {"en_US.UTF-8", std::nullopt, kEnglish},
      {"C", std::nullopt, kEnglish},           {"", std::nullopt, kEnglish},
      {"z", std::nullopt, kEnglish},           {std::nullopt, std::nullopt, kEnglish},
      {std::nullopt, "zh_CN.UTF-8", kEnglish}, {"en_US.UTF-8", "zh_CN.UTF-8", kEnglish},
      {"zh_CN.\xff", std::nullopt, kEnglish},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.lang.value_or("(unset)") + " / LC_ALL " + test.lc_all.value_or("(unset)"));
    // Declared inside the loop, so each case starts from the original environment. LANGUAGE gets
    // the same value as LC_ALL, to show that it is ignored as well.
    ScopedEnv lang("LANG", test.lang);
    ScopedEnv lc_all("LC_ALL", test.lc_all);
    ScopedEnv language("LANGUAGE", test.lc_all);
    EXPECT_EQ(all_messages(), test.expected);
  }
}

TEST(NoticeTest, ShowToastHandsTheWindowTheExactScript) {
  test::FakeWindow window;
  for (const auto& message : kEnglish) show_toast(window, message);
  for (const auto& message : kChinese) show_toast(window, message);
  EXPECT_EQ(window.scripts(), (std::vector<std::string>{
                                  "lumoToast(\"Start downloading~\");",
                                  "lumoToast(\"Download successful, saved to download directory~\");",
                                  "lumoToast(\"Download failed, please check your network connection~\");",
                                  "lumoToast(\"Download failed, the disk is full~\");",
                                  "lumoToast(\"Download cancelled~\");",
                                  "lumoToast(\"开始下载中~\");",
                                  "lumoToast(\"下载成功，已保存到下载目录~\");",
                                  "lumoToast(\"下载失败，请检查你的网络连接~\");",
                                  "lumoToast(\"下载失败，磁盘空间不足~\");",
                                  "lumoToast(\"下载已取消~\");",
                              }));
}

TEST(NoticeTest, ShowToastQuotesWhatWouldEndTheString) {
  test::FakeWindow window;
  show_toast(window, "a\"b\\c\nd\re\tf\x01g\xE2\x80\xA8h</script>");
  EXPECT_EQ(window.scripts(),
            std::vector<std::string>{"lumoToast(\"a\\\"b\\\\c\\nd\\re\\u0009f\\u0001g\\u2028h</script>\");"});
}

TEST(NoticeTest, ShowToastFallsBackToTheWindowsNoticeWhenThePageCannotShowIt) {
  test::FakeWindow window;
  show_toast(window, "Start downloading~");
  // calls() does not list scripts, so an empty list here means that the window's own notice was
  // not used.
  EXPECT_EQ(window.calls(), std::vector<std::string>{});
  window.page_fails_scripts = true;
  show_toast(window, "Download successful, saved to download directory~");
  EXPECT_EQ(window.calls(),
            std::vector<std::string>{"show_notice Download successful, saved to download directory~"});
  // The failing page was tried first: both scripts were handed over, and only the second message
  // went on to the window's notice.
  EXPECT_EQ(window.scripts().size(), 2u);
}

TEST(NoticeTest, ShowToastReturnsWhenTheWindowRefuses) {
  test::FakeWindow window;
  // Makes the fake refuse the script itself, unlike page_fails_scripts, where the script is
  // accepted and recorded. The test needs show_toast to return normally; an exception leaving it
  // would fail the test.
  window.failing.insert("evaluate_script");
  show_toast(window, "Start downloading~");
  EXPECT_TRUE(window.scripts().empty());
}

}  // namespace
}  // namespace hv
