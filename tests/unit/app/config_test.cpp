/*
 * Checks the reading of two configuration documents: the built-in pair through get_lumo_config(),
 * and variations through parse_lumo_config() and parse_shell_settings(). Most cases take a valid
 * document, change one piece of it and give the exact error expected, or an empty string where it
 * must load. The errors carry a line and column, so editing the base strings shifts the numbers in
 * the cases.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/startup.h"

namespace hv {
namespace {

TEST(ConfigTest, BuiltInConfigurationHasItsDocumentedValues) {
  auto [config, settings] = get_lumo_config();

  ASSERT_EQ(config.windows.size(), 1u);
  const auto& window = config.windows[0];
  EXPECT_EQ(window.url, "http://localhost:8081/");
  EXPECT_FALSE(window.transparent);
  EXPECT_FALSE(window.fullscreen);
  EXPECT_EQ(window.width, 1200.0);
  EXPECT_EQ(window.height, 780.0);
  EXPECT_TRUE(window.resizable);
  EXPECT_EQ(window.url_type, "web");
  EXPECT_EQ(config.user_agent.macos,
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/16.1 Safari/605.1.15");
  EXPECT_EQ(config.user_agent.linux,
            "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/108.0.0.0 "
            "Safari/537.36");
  EXPECT_EQ(config.user_agent.windows,
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/108.0.0.0 Safari/537.36");
  // Compares addresses, not texts: current() must return a reference to the linux member itself.
  // The expectation therefore holds on a Linux build.
  EXPECT_EQ(&config.user_agent.current(), &config.user_agent.linux);
  EXPECT_FALSE(config.menu.macos || config.menu.linux || config.menu.windows);
  EXPECT_FALSE(config.system_tray.macos);
  EXPECT_TRUE(config.system_tray.linux);
  EXPECT_TRUE(config.system_tray.windows);

  EXPECT_EQ(settings.product_name, "harbovane");
  EXPECT_EQ(settings.version, "1.0.0");
  EXPECT_TRUE(std::regex_match(settings.identifier, std::regex(R"([a-z]+\.lumo\.[0-9a-f]{6})")));
  // The pattern fixes 12 characters, ".lumo." and six hexadecimal digits, so a size of 15 leaves
  // exactly three letters in front.
  EXPECT_EQ(settings.identifier.size(), 15u);
  ASSERT_EQ(settings.remote_access.size(), 1u);
  const auto& rule = settings.remote_access[0];
  EXPECT_EQ(rule.scheme, "http");
  EXPECT_EQ(rule.domain, "localhost");  // the start address's host
  EXPECT_EQ(rule.windows, std::vector<std::string>{"lumo"});
  EXPECT_TRUE(rule.enable_page_bridge);
  EXPECT_EQ(settings.file_scope, std::vector<std::string>{"$DOWNLOAD/*"});
  EXPECT_EQ(settings.tray_icon, "png/icon_512.png");
  EXPECT_EQ(settings.frontend_dist, "../dist");
  EXPECT_TRUE(settings.global_page_bridge);
}

// A compact application configuration; the cases below change one piece of it.
const std::string window =
    R"({"url":"http://localhost:8081/","transparent":false,"fullscreen":false,"width":1200,"height":780,)"
    R"("resizable":true,"url_type":"web"})";
const std::string agents = R"({"macos":"m","linux":"l","windows":"w"})";
const std::string switches = R"({"macos":false,"linux":false,"windows":true})";

// Assembles the document on one line, so a position in it is a plain character count. `extra` goes
// in just before the closing brace and must bring its own leading comma. With the default
// arguments the text before it is 308 characters long, so a second "menu" key, 7 characters with
// its comma, ends at column 315, where the duplicate is reported.
std::string document(const std::string& windows = "[" + window + "]", const std::string& user_agent = agents,
                     const std::string& extra = "") {
  return R"({"windows":)" + windows + R"(,"user_agent":)" + user_agent + R"(,"menu":)" + switches +
         R"(,"system_tray":)" + switches + extra + "}";
}

// Changes the first occurrence only. `from` must occur in the text: otherwise find() gives npos
// and replace() throws std::out_of_range, so a case whose pattern no longer matches cannot pass
// unnoticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// One input and the message it must produce; an empty `error` means that the text must load.
// googletest finds PrintTo by argument-dependent lookup and uses it to show the document when a
// case fails.
struct Case {
  std::string text;
  std::string error;
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.text; }
};

class LumoConfigTest : public testing::TestWithParam<Case> {};

TEST_P(LumoConfigTest, LoadsOrNamesTheProblem) {
  auto config = parse_lumo_config(GetParam().text);
  // Folding success into an empty string lets one comparison cover both outcomes, and a failure
  // shows the actual message.
  EXPECT_EQ(config.ok() ? "" : config.error().message, GetParam().error);
}

// For a wrong scalar the column is the end of the value: with a null url, 12 characters up to the
// window, 7 for its key and 4 for null make 23. A missing field is reported at the closing brace
// of its object: the window is 131 characters long, so 12 + 131 = 143. A map or sequence in the
// wrong place is reported at its opening bracket. The cases without an error show that unknown
// fields, another url_type, a negative width and an empty window list are accepted.
INSTANTIATE_TEST_SUITE_P(
    Documents, LumoConfigTest,
    testing::Values(
        Case{document(), ""}, Case{document("[]"), ""}, Case{document() + "\n", ""},
        Case{document("[" + replaced(window, "\"url_type\":\"web\"", "\"url_type\":\"other\"") + "]"), ""},
        Case{document("[" + replaced(window, "1200", "-1200.5e0") + "]"), ""},
        Case{document("[" + window + "]", agents, R"(,"inject":[{"a":[[[]],{"b":null}]},"x\u0041",-1e9])"),
             ""},
        Case{document("[" + replaced(window, "\"fullscreen\"", "\"extra\":{\"deep\":[1,2]},\"fullscreen\"") +
                      "]"),
             ""},
        Case{document() + "\n{}", "trailing characters at line 2 column 1"},
        Case{document("[" + window + "]", agents, R"(,"inject":[1,2)"),
             "expected `,` or `]` at line 1 column 323"},
        Case{document("[" + window + "]", R"({"macos":"m","windows":"w"})"),
             "missing field `linux` at line 1 column 185"},
        Case{replaced(document(), R"(,"system_tray":)" + switches, ""),
             "missing field `system_tray` at line 1 column 250"},
        Case{document("[" + window + "]", agents, R"(,"menu":)" + switches),
             "duplicate field `menu` at line 1 column 315"},
        Case{document("[" + replaced(window, "\"url\"", "\"URL\"") + "]"),
             "missing field `url` at line 1 column 143"},
        Case{document("[" + replaced(window, "1200", "\"1200\"") + "]"),
             "invalid type: string \"1200\", expected f64 at line 1 column 97"},
        Case{document("[" + replaced(window, "\"resizable\":true", "\"resizable\":1") + "]"),
             "invalid type: integer `1`, expected a boolean at line 1 column 122"},
        Case{document("[" + replaced(window, "\"http://localhost:8081/\"", "null") + "]"),
             "invalid type: null, expected a string at line 1 column 23"},
        Case{document("{}"), "invalid type: map, expected a sequence at line 1 column 12"},
        Case{document("[[]]"), "invalid type: sequence, expected struct WindowConfig at line 1 column 13"},
        Case{replaced(document(), R"("menu":{"macos":false)", R"("menu":{"macos":"false")"),
             "invalid type: string \"false\", expected a boolean at line 1 column 221"},
        Case{"[]", "invalid type: sequence, expected struct LumoConfig at line 1 column 1"},
        Case{"", "EOF while parsing a value at line 1 column 0"}));

// The width may be written as an integer or with a fraction, and both must give the same number,
// not merely load.
TEST(LumoConfigTest, IntegralAndFractionalSizesAreTheSameValue) {
  auto integral = parse_lumo_config(document());
  auto fractional = parse_lumo_config(document("[" + replaced(window, "1200", "1200.0") + "]"));
  ASSERT_TRUE(integral.ok() && fractional.ok());
  EXPECT_EQ(integral->windows[0].width, fractional->windows[0].width);
}

// Spread over 12 lines, so that the cases below also check line numbers. Adding or removing a line
// here changes the positions they expect.
const std::string shell_settings = R"({
  "package": {"productName": "harbovane", "version": "1.0.0"},
  "build": {"distDir": "../dist"},
  "shell": {
    "bundle": {"identifier": "com.lumo.3fa9c2"},
    "security": {"remoteDomainAccess": [
      {"scheme": "http", "domain": "localhost", "windows": ["lumo"], "enablePageBridge": true}]},
    "allowlist": {"fs": {"scope": ["$DOWNLOAD/*"]}},
    "systemTray": {"iconPath": "png/icon_512.png"},
    "withGlobalPageBridge": true
  }
})";

class ShellSettingsTest : public testing::TestWithParam<Case> {};

TEST_P(ShellSettingsTest, LoadsOrNamesTheProblem) {
  auto settings = parse_shell_settings(GetParam().text);
  EXPECT_EQ(settings.ok() ? "" : settings.error().message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ShellSettingsTest,
    testing::Values(
        Case{shell_settings, ""}, Case{replaced(shell_settings, R"("productName": "harbovane", )", ""), ""},
        Case{replaced(shell_settings, R"("harbovane")", "5"),
             "invalid type: integer `5`, expected a string at line 2 column 30"},
        Case{replaced(shell_settings, R"("enablePageBridge": true)", R"("enablePageBridge": "yes")"),
             "invalid type: string \"yes\", expected a boolean at line 7 column 94"},
        Case{replaced(shell_settings, R"("build": {"distDir": "../dist"},)", ""),
             "missing field `build` at line 12 column 1"},
        Case{replaced(shell_settings, R"({"scope": ["$DOWNLOAD/*"]})", "{}"),
             "missing field `scope` at line 8 column 26"}));

// The case above shows only that such a document loads; this one checks that the absent name stays
// an empty optional and is not replaced by a default.
TEST(ShellSettingsTest, MissingProductNameLoadsAsNone) {
  auto settings = parse_shell_settings(replaced(shell_settings, R"("productName": "harbovane", )", ""));
  ASSERT_TRUE(settings.ok());
  EXPECT_FALSE(settings->product_name.has_value());
}

// EXPECT_EXIT runs the call in a child process and matches its stderr, so the exit does not end
// the test program. The anchors ^ and $ make the message the whole output. googletest runs suites
// whose names end in DeathTest first.
TEST(GetLumoConfigDeathTest, EndsTheProcessNamingTheDocument) {
  EXPECT_EXIT(get_lumo_config("[]", shell_settings), testing::ExitedWithCode(EXIT_FAILURE),
              "^Failed to parse lumo config: invalid type: sequence, expected struct LumoConfig at line 1 "
              "column 1\n$");
  EXPECT_EXIT(get_lumo_config(document(), "{\"package\":1}"), testing::ExitedWithCode(EXIT_FAILURE),
              "^Failed to parse shell settings: invalid type: integer `1`, expected struct PackageConfig at "
              "line 1 column 12\n$");
  // Both documents are invalid here, and the error names the lumo config, so that one must be
  // reported first.
  EXPECT_EXIT(get_lumo_config("", ""), testing::ExitedWithCode(EXIT_FAILURE),
              "^Failed to parse lumo config: EOF while parsing a value at line 1 column 0\n$");
}

}  // namespace
}  // namespace hv
