/*
 * Checks the step that validates the configuration and writes the desktop files for an
 * installation. check_config takes the documents as text and gives either an error that names the
 * document at fault or a checked result with warnings. desktop_entry and metainfo then build their
 * text from that result, so tests can change its fields between calls. The inputs are the embedded
 * lumo.json and shell.json, mostly with one piece replaced.
 */
#include "tools/install_files.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/embedded.h"

// Takes the full namespace name, so it stands before hv::tools is opened; document() below reads
// from it.
HV_DECLARE_EMBEDDED_FILES(hv::config_files)

namespace hv::tools {
namespace {

// Copied into a string of its own so that replaced() can edit it. A name that is not embedded
// makes value() throw.
std::string document(const char* name) { return std::string(config_files::embedded_file(name).value()); }

// Changes the first match only. If the text is not there the expectation fails, and replace() then
// throws for a position past the end, so a case cannot go on with an unchanged document.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(CheckConfig, TheTestsDocumentsPassWithTheirApplicationId) {
  auto checked = check_config(document("lumo.json"), document("shell.json"));
  ASSERT_TRUE(checked) << checked.error().message;
  // The application id is derived from the identifier and differs from it: its last element starts
  // with a digit and gets an underscore. The settings keep the identifier as written.
  EXPECT_EQ(checked->application_id, "com.lumo._3fa9c2");
  EXPECT_EQ(checked->settings.identifier, "com.lumo.3fa9c2");
  EXPECT_EQ(checked->product_name, "harbovane");
  EXPECT_TRUE(checked->warnings.empty());
}

TEST(CheckConfig, WhatTheProgramWouldStopOnFailsWithWhereAndWhy) {
  const auto lumo = document("lumo.json");
  const auto shell = document("shell.json");
  const struct {
    std::string lumo;
    std::string shell;
    // The ^ ties the message to the document that was changed; the other one in the same case is
    // intact.
    const char* message;  // a regular expression
  } cases[] = {
      {replaced(lumo, "\"width\": 1200", "\"width\": \"wide\""), shell,
       "^lumo\\.json: .*line \\d+ column \\d+"},
      {replaced(lumo, "\"resizable\": true,", ""), shell, "^lumo\\.json: .*resizable.*line \\d+ column \\d+"},
      {lumo, replaced(shell, "\"version\": \"1.0.0\"", "\"version\": 1"),
       "^shell\\.json: .*line \\d+ column \\d+"},
      {lumo, replaced(shell, "\"productName\": \"harbovane\",", ""), "^shell\\.json: package\\.productName"},
      {replaced(lumo, "\"url_type\": \"web\"", "\"url_type\": \"Web\""), shell,
       "^lumo\\.json: url_type \"Web\""},
      {lumo, replaced(shell, "com.lumo.3fa9c2", "harbovane"), "^shell\\.json: .*at least two elements"},
      {lumo, replaced(shell, "com.lumo.3fa9c2", "com.lumo app"), "^shell\\.json: .*the character ' '"},
      {replaced(lumo, "http://localhost:8081/", "http://[broken/"), shell,
       "^lumo\\.json: the start address \"http://\\[broken/\" cannot be resolved"},
  };
  for (const auto& c : cases) {
    auto checked = check_config(c.lumo, c.shell);
    ASSERT_FALSE(checked) << c.message;
    // regex_search accepts a match on part of the message, so text may follow the pattern.
    EXPECT_TRUE(std::regex_search(checked.error().message, std::regex(c.message))) << checked.error().message;
  }
}

// A start address outside the access rules still passes the check, as the program can run; the
// result carries a warning instead of an error.
TEST(CheckConfig, AStartAddressNoRuleCoversIsAWarning) {
  const auto lumo = document("lumo.json");
  const auto shell = document("shell.json");
  const struct {
    std::string lumo;
    std::string shell;
    // Scheme, host and window label each have to fit the rule, and the domain's case does not
    // matter. "index.html" resolves to the program's own origin and needs no rule, but
    // "//otherhost/x" keeps the scheme and replaces the host, so it is warned about.
    bool warned;
  } cases[] = {
      {replaced(lumo, "localhost:8081", "127.0.0.1:8081"), shell, true},
      {lumo, replaced(shell, "\"scheme\": \"http\"", "\"scheme\": \"https\""), true},
      {lumo, replaced(shell, "\"windows\": [\"lumo\"]", "\"windows\": [\"other\"]"), true},
      {lumo, replaced(shell, "\"domain\": \"localhost\"", "\"domain\": \"LOCALHOST\""), false},
      {replaced(replaced(lumo, "http://localhost:8081/", "index.html"), "\"web\"", "\"local\""), shell,
       false},
      // Resolved as the window resolves it: another host of the program's scheme.
      {replaced(replaced(lumo, "http://localhost:8081/", "//otherhost/x"), "\"web\"", "\"local\""), shell,
       true},
  };
  for (const auto& c : cases) {
    auto checked = check_config(c.lumo, c.shell);
    ASSERT_TRUE(checked) << checked.error().message;
    EXPECT_EQ(checked->warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_NE(checked->warnings.front().find("bridge"), std::string::npos);
    }
  }
}

TEST(DesktopFiles, EntryAndMetainfoNameTheApplicationId) {
  auto checked = check_config(document("lumo.json"), document("shell.json"));
  ASSERT_TRUE(checked);
  // Compared as a whole, so the order of the keys counts as well. Icon and StartupWMClass both
  // carry the application id, not the product name.
  EXPECT_EQ(desktop_entry(*checked, "harbovane"),
            "[Desktop Entry]\nType=Application\nName=harbovane\nExec=harbovane %u\nIcon=com.lumo._3fa9c2\n"
            "StartupWMClass=com.lumo._3fa9c2\nStartupNotify=true\nTerminal=false\nCategories=Network;\n"
            "Keywords=localhost;web;site;\n");
  const auto xml = metainfo(*checked, "2027-01-02");
  EXPECT_NE(xml.find("<id>com.lumo._3fa9c2</id>"), std::string::npos);
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">com.lumo._3fa9c2.desktop</launchable>"),
            std::string::npos);

  // One name with characters special to both formats. The desktop entry escapes the backslash and
  // the line break and leaves & and < alone; the XML does the reverse. The command is quoted
  // because its path has a space.
  checked->product_name = "Mail & <Co>\\\n";
  EXPECT_NE(desktop_entry(*checked, "/opt/my apps/mail")
                .find("Name=Mail & <Co>\\\\\\n\nExec=\"/opt/my apps/mail\" %u\n"),
            std::string::npos);
  // xml was made before the name was changed. Its release takes the version from shell.json and
  // the date from the argument.
  EXPECT_NE(xml.find("<releases>\n    <release version=\"1.0.0\" date=\"2027-01-02\"/>\n  </releases>"),
            std::string::npos);
  EXPECT_NE(metainfo(*checked, "2027-01-02").find("<name>Mail &amp; &lt;Co&gt;\\\n</name>"),
            std::string::npos);

  // Keywords are the full host, then its parts without "www" and "com", then the fixed words.
  checked->config.windows.front().url = "https://www.mail.example.com/inbox";
  EXPECT_NE(desktop_entry(*checked, "mail").find("\nKeywords=www.mail.example.com;mail;example;web;site;\n"),
            std::string::npos);
  // A numeric address is not split into parts: "127" or "0" would be no use as a search word.
  checked->config.windows.front().url = "http://127.0.0.1:8384/";
  EXPECT_NE(desktop_entry(*checked, "sync").find("\nKeywords=127.0.0.1;web;site;\n"), std::string::npos);
}

TEST(DesktopFiles, HandledSchemesAreMimeTypesAndShortcutsAreActions) {
  // The optional third document adds shortcuts and protocol handlers; the calls above leave it
  // out.
  auto checked =
      check_config(document("lumo.json"), document("shell.json"),
                   R"({"shortcuts": [{"name": "Write", "url": "http://localhost:8081/c?a=1&b=50%"}],
                                  "protocol_handlers": [{"scheme": "mailto", "url": "http://localhost:8081/c?to=%s"},
                                                        {"scheme": "web+note", "url": "http://localhost:8081/n/%s"}]})");
  ASSERT_TRUE(checked) << checked.error().message;
  const auto entry = desktop_entry(*checked, "mail");
  // Schemes keep the order of the document, and shortcuts are numbered from 0. The name listed in
  // Actions has to match the group header checked next.
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/mailto;x-scheme-handler/web+note;\nActions=shortcut-0;\n"),
            std::string::npos)
      << entry;
  // A percent sign starts a field code in Exec, so the "50%" of the address is written as "50%%".
  EXPECT_NE(
      entry.find(
          "\n[Desktop Action shortcut-0]\nName=Write\nExec=mail \"http://localhost:8081/c?a=1&b=50%%\"\n"),
      std::string::npos)
      << entry;
  // A number where a list belongs is refused, and the error starts with the name of this third
  // document.
  auto bad = check_config(document("lumo.json"), document("shell.json"), R"({"shortcuts": 1})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.rfind("app_links.json: ", 0), 0u) << bad.error().message;
}

}  // namespace
}  // namespace hv::tools
