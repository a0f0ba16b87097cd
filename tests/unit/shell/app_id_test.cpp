/*
 * Gives bundle identifiers to application_id and checks either the id it returns or the text of
 * its error. The result tests true when it holds an id and false when it holds an error. One table
 * covers identifiers that can be used as they are or after a small change, the other those that
 * are refused.
 */
#include "shell/app_id.h"

#include <gtest/gtest.h>

#include <string>

namespace hv::shell {
namespace {

TEST(ApplicationId, ValidFormByTheFreedesktopRule) {
  // An element that starts with a digit gets a leading underscore and a hyphen becomes one, so
  // "my-site" turns into "my_site"; "_private" stays as it is.
  const struct {
    const char* bundle;
    const char* id;
  } cases[] = {
      {"com.lumo.3fa9c2", "com.lumo._3fa9c2"},
      {"org.example.App", "org.example.App"},
      {"org.my-site.web-app", "org.my_site.web_app"},
      {"7up.example", "_7up.example"},
      {"a.b", "a.b"},
      {"org._private.x", "org._private.x"},
  };
  for (const auto& c : cases) {
    auto id = application_id(c.bundle);
    ASSERT_TRUE(id) << c.bundle << ": " << id.error().message;
    EXPECT_EQ(*id, c.id) << c.bundle;
  }
}

TEST(ApplicationId, IdentifiersThatCannotBeMadeValidAreRefusedWithTheReason) {
  const struct {
    // A std::string because the last case is built at run time: "com." and 252 letters make 256
    // bytes, one over the limit.
    std::string bundle;
    const char* reason;
  } cases[] = {
      {"harbovane", "at least two elements"},
      {"", "empty element"},
      {"com..lumo", "empty element"},
      {"com.lumo.", "empty element"},
      {".com.lumo", "empty element"},
      {"com.lumo app", "the character ' '"},
      {"com.lumo/app", "the character '/'"},
      {"com.l\xc3\xbcmo", "the character '\xc3'"},
      {"com." + std::string(252, 'a'), "longer than 255"},
  };
  for (const auto& c : cases) {
    auto id = application_id(c.bundle);
    ASSERT_FALSE(id) << c.bundle;
    EXPECT_NE(id.error().message.find(c.reason), std::string::npos) << c.bundle << ": " << id.error().message;
  }
}

}  // namespace
}  // namespace hv::shell
