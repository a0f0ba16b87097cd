/*
 * Checks who may call the page bridge, and which hosts count as the program's own.
 * bridge_call_allowed decides for one window label and origin, while bridge_url_patterns turns the
 * same rules into address patterns for a window. own_hosts gathers a host list that is_own_address
 * then searches, so the two are tested as a pair.
 */
#include "shell/bridge_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hv::shell {
namespace {

const std::vector<RemoteAccessRule> kRules = {
    {.scheme = "http", .domain = "localhost", .windows = {"lumo"}, .enable_page_bridge = true},
};

TEST(BridgeAccess, AllowsOnlyTheRuleHostAndOwnOriginInNamedWindows) {
  struct Case {
    std::string_view label;
    std::string_view origin;
    bool allowed;
  };
  // The origin has to be bare: user info or a path after the host is enough to refuse it.
  // Subdomains and longer names that begin with the domain do not match.
  const Case cases[] = {
      {"lumo", "http://localhost", true},
      {"lumo", "http://localhost:8081", true},  // ports are ignored
      {"lumo", "http://LOCALHOST:1", true},
      {"lumo", "lumo://localhost", true},
      {"lumo", "https://localhost", false},  // not the rule's scheme
      {"lumo", "http://127.0.0.1:8081", false},
      {"lumo", "http://localhost.example.org", false},
      {"lumo", "http://evil.localhost", false},
      {"lumo", "http://user@localhost", false},
      {"lumo", "http://localhost/path", false},
      {"lumo", "null", false},
      {"lumo", "", false},
      {"other", "http://localhost", false},
      {"other", "lumo://localhost", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bridge_call_allowed(kRules, c.label, c.origin), c.allowed) << c.label << " " << c.origin;
  }
}

TEST(BridgeAccess, DisabledRuleGrantsNothing) {
  // A copy, so that the change does not reach the other tests that share kRules.
  auto rules = kRules;
  rules[0].enable_page_bridge = false;
  EXPECT_FALSE(bridge_call_allowed(rules, "lumo", "http://localhost"));
  // The own origin depends on an enabled rule for the window too; it is no grant by itself.
  EXPECT_FALSE(bridge_call_allowed(rules, "lumo", "lumo://localhost"));
  EXPECT_THAT(bridge_url_patterns(rules, "lumo"), testing::IsEmpty());
}

TEST(BridgeAccess, PatternsNameRuleHostsAndOwnOrigin) {
  EXPECT_THAT(bridge_url_patterns(kRules, "lumo"),
              testing::ElementsAre("http://localhost/*", "lumo://localhost/*"));
  EXPECT_THAT(bridge_url_patterns(kRules, "other"), testing::IsEmpty());
}

}  // namespace
TEST(BridgeAccess, OwnHostsAreTheStartAddressAndTheAccessRules) {
  const std::vector<RemoteAccessRule> rules = {
      {.scheme = "https", .domain = "Login.Example.org", .windows = {}},
      {.scheme = "http", .domain = "localhost", .windows = {}}};
  const auto hosts = own_hosts("http://localhost:8081/app", rules);
  // Names come out in lower case, the start address's host first. "localhost" is in both the start
  // address and the second rule but is listed once.
  EXPECT_EQ(hosts, (std::vector<std::string>{"localhost", "login.example.org"}));
  // A relative start address has no host to add.
  EXPECT_EQ(own_hosts("index.html", {}), std::vector<std::string>{});

  const std::pair<const char*, bool> addresses[] = {
      {"http://localhost:18081/page", true},  // ports are not part of the host
      {"https://LOGIN.example.org/", true},
      {"http://127.0.0.1:18082/", false},
      {"http://example.org/", false},
      {"about:blank", false},
      {"/page", false},
  };
  for (const auto& [url, own] : addresses) EXPECT_EQ(is_own_address(url, hosts), own) << url;
}

}  // namespace hv::shell
