/*
 * Reads the link rules embedded in the program and checks has_file_extension against them. Because
 * the real rules are used rather than made-up ones, an edit to link_rules.json can change the
 * results here.
 */
#include "shell/link_rules.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "base/embedded.h"

// Takes the full namespace name, so it stands before hv::shell is opened.
HV_DECLARE_EMBEDDED_FILES(hv::page_scripts)

namespace hv::shell {
namespace {

// The rules the program is built with, as the page scripts get them.
LinkRules built_rules() { return read_link_rules(*page_scripts::embedded_file("link_rules.json")); }

TEST(LinkRulesTest, TheBuiltRulesListEveryFileExtensionAndTheNoDownloadHost) {
  const LinkRules rules = built_rules();
  // An exact count: adding or removing an extension in the rules means changing this number too.
  EXPECT_EQ(rules.file_extensions.size(), 56u);
  EXPECT_EQ(rules.no_download_hosts, std::vector<std::string>{"www.rfc-editor.org"});
}

TEST(LinkRulesTest, AnAddressIsAFileLinkOnlyWhenItsVeryEndIsAFileExtension) {
  const LinkRules rules = built_rules();
  // The whole address is compared, not its path: "?v=2" after report.pdf hides the extension,
  // while "#notes.txt" counts although it is a fragment. Case is ignored.
  const struct {
    const char* url;
    bool file;
  } cases[] = {
      {"http://localhost:18081/docs/report.pdf", true},
      {"http://localhost:18081/docs/report.pdf?v=2", false},
      {"http://localhost:18081/docs/report.pdf#page=2", false},
      {"http://localhost:18081/ARCHIVE.ZIP", true},
      {"http://localhost:18081/live/segment.ts", true},
      {"http://localhost:18081/edit/notes.txt", true},
      {"http://localhost:18081/#notes.txt", true},
      {"http://localhost:18081/page.html", false},
      {"http://localhost:18081/docs/", false},
      {"http://localhost:18081/a.pdf/b", false},
      {"report", false},
  };
  for (const auto& test : cases) EXPECT_EQ(has_file_extension(test.url, rules), test.file) << test.url;
}

}  // namespace
}  // namespace hv::shell
