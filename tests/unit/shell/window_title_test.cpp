#include "shell/window_title.h"

#include <gtest/gtest.h>

#include "shell/bridge_access.h"

namespace hv::shell {
namespace {

TEST(WindowTitle, FollowsPagesOfTheStartHostOnly) {
  constexpr const char* start = "https://mail.example.com/inbox";
  const struct {
    const char* page_title;
    const char* page_url;
    const char* shown;
  } cases[] = {
      {"Inbox (3)", "https://mail.example.com/inbox", "Inbox (3)"},
      {"Inbox", "http://MAIL.example.com:8080/other?x=1#y", "Inbox"},
      {"Inbox", "https://user@mail.example.com/", "Inbox"},
      {"", "https://mail.example.com/", "Mail"},
      {"  \t", "https://mail.example.com/", "Mail"},
      {"Pay here", "https://evil.example.net/", "Mail"},
      {"Pay here", "https://mail.example.com.evil.net/", "Mail"},
      {"Pay here", "https://evil.net/@mail.example.com", "Mail"},
      {"Blank", "about:blank", "Mail"},
      {"Blank", "", "Mail"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_title(c.page_title, c.page_url, start, "Mail"), c.shown) << c.page_url;
  }
}

TEST(UrlHost, HostOfAnAbsoluteAddress) {
  EXPECT_EQ(url_host("http://LocalHost:8081/a/b"), "localhost");
  EXPECT_EQ(url_host("http://[::1]:8081/"), "[::1]");
  EXPECT_EQ(url_host("lumo://localhost/index.html"), "localhost");
  EXPECT_EQ(url_host("https://a@b.example/"), "b.example");
  EXPECT_EQ(url_host("mailto:someone@example.com"), std::nullopt);
  EXPECT_EQ(url_host("http:///path"), std::nullopt);
}

}  // namespace
}  // namespace hv::shell
