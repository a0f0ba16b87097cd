/*
 * Checks the text a window shows for a page, and url_host, which takes the host from an address. A
 * page on the start address's host shows its own title. For another host the title is left out or
 * joined with that host, depending on the TitleOf argument, so a foreign page cannot appear under
 * its title alone.
 */
#include "shell/window_title.h"

#include <gtest/gtest.h>

#include <string>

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
      {"Pay here", "https://evil.example.net/", "Mail — evil.example.net"},
      {"Pay here", "https://mail.example.com.evil.net/", "Mail — mail.example.com.evil.net"},
      {"Pay here", "https://evil.net/@mail.example.com", "Mail — evil.net"},
      {"Mail", "http://User:pw@Evil.NET:8082/x?y#z", "Mail — evil.net:8082"},
      {"", "http://127.0.0.1:8082/", "Mail — 127.0.0.1:8082"},
      {"Blank", "about:blank", "Mail"},
      {"Blank", "", "Mail"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_title(c.page_title, c.page_url, start, "Mail"), c.shown) << c.page_url;
  }
}

TEST(WindowTitle, AWindowAPageOpenedShowsItsPagesTitleWithItsHost) {
  constexpr const char* start = "https://mail.example.com/";
  EXPECT_EQ(window_title("Inbox", "https://mail.example.com/x", start, "Mail", TitleOf::Page), "Inbox");
  EXPECT_EQ(window_title("Sign in", "https://id.example.org/", start, "Mail", TitleOf::Page),
            "Sign in — id.example.org");
  // A blank title is replaced by the program's name, and the host still follows it.
  EXPECT_EQ(window_title(" ", "https://id.example.org/", start, "Mail", TitleOf::Page),
            "Mail — id.example.org");
}

TEST(WindowTitle, AHugeTitleIsCutAtAWholeCharacter) {
  constexpr const char* site = "https://mail.example.com/";
  const std::string huge(300000, 'x');
  EXPECT_EQ(window_title(huge, site, site, "Mail"), huge.substr(0, 256));
  // The last character takes two bytes in UTF-8, so the text has 257. A cut at 256 would split it,
  // so the whole character goes and 255 bytes remain.
  const std::string straddling = std::string(255, 'x') + "\u00e9";
  EXPECT_EQ(window_title(straddling, site, site, "Mail"), std::string(255, 'x'));
}

TEST(UrlHost, HostOfAnAbsoluteAddress) {
  EXPECT_EQ(url_host("http://LocalHost:8081/a/b"), "localhost");
  // The brackets of an IPv6 address belong to the host; the colons inside them do not start a
  // port.
  EXPECT_EQ(url_host("http://[::1]:8081/"), "[::1]");
  EXPECT_EQ(url_host("lumo://localhost/index.html"), "localhost");
  EXPECT_EQ(url_host("https://a@b.example/"), "b.example");
  // No "//" follows the scheme, so what comes after the @ is not a host.
  EXPECT_EQ(url_host("mailto:someone@example.com"), std::nullopt);
  EXPECT_EQ(url_host("http:///path"), std::nullopt);
}

}  // namespace
}  // namespace hv::shell
