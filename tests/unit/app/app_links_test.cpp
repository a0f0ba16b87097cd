/*
 * Checks how the JSON text of shortcuts and scheme handlers is read, and where route_address then
 * sends an address: to the app's own window, directly or through a handler's URL, or to the
 * browser.
 */
#include "app/app_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv {
namespace {

TEST(AppLinks, ReadsShortcutsAndHandlersStrictly) {
  // The scheme is written in mixed case here because the parser must hand it back in lower case.
  auto links =
      parse_app_links(R"({"shortcuts": [{"name": "Write", "url": "https://mail.example.com/compose"}],
    "protocol_handlers": [{"scheme": "MailTo", "url": "https://mail.example.com/c?to=%s"}]})");
  ASSERT_TRUE(links) << links.error().message;
  ASSERT_EQ(links->shortcuts.size(), 1u);
  EXPECT_EQ(links->shortcuts[0].name, "Write");
  ASSERT_EQ(links->scheme_handlers.size(), 1u);
  EXPECT_EQ(links->scheme_handlers[0].scheme, "mailto");
  // Empty text is accepted, but a document that lacks one of the two lists is refused, with the
  // missing key in the message.
  EXPECT_TRUE(parse_app_links("")) << "no document, no links";
  auto missing = parse_app_links(R"({"shortcuts": []})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("protocol_handlers"), std::string::npos) << missing.error().message;
}

TEST(AppLinks, AddressesGoToTheWindowTheHandlerOrTheBrowser) {
  const std::vector<std::string> own = {"mail.example.com", "login.example.com"};
  const std::vector<SchemeHandler> handlers = {{"mailto", "https://mail.example.com/compose?to=%s&from=app"},
                                               {"web+note", "https://mail.example.com/note/%s"}};
  // Hosts match whole and in any letter case, so an own host that is only the start of a longer
  // one goes to the browser. A handler gets the entire address, scheme included, percent-encoded
  // in place of %s: "web+note:1&2" becomes "web%2Bnote%3A1%262", so its "&" cannot start another
  // query parameter.
  const struct {
    const char* address;
    AddressRoute route;
    const char* url;
  } cases[] = {
      {"https://mail.example.com/inbox?id=4", AddressRoute::Show, "https://mail.example.com/inbox?id=4"},
      {"http://LOGIN.example.com/", AddressRoute::Show, "http://LOGIN.example.com/"},
      {"mailto:someone@example.org?subject=Hi there", AddressRoute::Show,
       "https://mail.example.com/compose?to=mailto%3Asomeone%40example.org%3Fsubject%3DHi%20there&from=app"},
      {"MAILTO:a@b.c", AddressRoute::Show, "https://mail.example.com/compose?to=MAILTO%3Aa%40b.c&from=app"},
      {"web+note:1&2", AddressRoute::Show, "https://mail.example.com/note/web%2Bnote%3A1%262"},
      {"https://example.org/", AddressRoute::Browser, "https://example.org/"},
      {"https://mail.example.com.evil.org/", AddressRoute::Browser, "https://mail.example.com.evil.org/"},
      {"tel:+123", AddressRoute::Browser, "tel:+123"},
      {"file:///etc/passwd", AddressRoute::Browser, "file:///etc/passwd"},
  };
  for (const auto& c : cases) {
    const auto routed = route_address(c.address, own, handlers);
    EXPECT_EQ(routed.route, c.route) << c.address;
    EXPECT_EQ(routed.url, c.url) << c.address;
  }
}

}  // namespace
}  // namespace hv
