// check_file_or_append against a real directory: the worked examples of the
// naming rules, plus the cases the rules leave open.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/naming.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

class NamingTest : public ::testing::Test {
 protected:
  NamingTest() {
    std::string pattern = (fs::temp_directory_path() / "harbovane-naming-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~NamingTest() override { fs::remove_all(dir_); }

  void take(const std::string& name) { std::ofstream(dir_ / name) << "taken"; }
  std::string in_dir(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

struct NamingCase {
  std::vector<std::string> taken;
  std::string given;
  std::string expected;
};

TEST_F(NamingTest, ChoosesTheFirstFreeName) {
  const NamingCase cases[] = {
      {{}, "report.pdf", "report.pdf"},
      {{"report.pdf"}, "report.pdf", "report-1.pdf"},
      {{"report.pdf", "report-1.pdf", "report-2.pdf"}, "report.pdf", "report-3.pdf"},
      {{"report.pdf", "report-2.pdf"}, "report.pdf", "report-1.pdf"},
      {{"report-3.pdf"}, "report-3.pdf", "report-4.pdf"},
      {{"report-5.pdf"}, "report-5.pdf", "report-6.pdf"},
      {{"my-notes.txt"}, "my-notes.txt", "my-notes-1.txt"},
      {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar-1.gz"},
      {{"photo-007.jpg"}, "photo-007.jpg", "photo-8.jpg"},
      {{"data-.csv"}, "data-.csv", "data--1.csv"},
      {{"scan-+5.png"}, "scan-+5.png", "scan-6.png"},
      {{"log-4294967296.txt"}, "log-4294967296.txt", "log-4294967296-1.txt"},
      {{"name."}, "name.", "name-1."},
      // Names without an extension get the counter at their end.
      {{"README"}, "README", "README-1"},
      {{"README", "README-1"}, "README", "README-2"},
      {{".profile"}, ".profile", ".profile-1"},
      // Several dashes: only the last one is looked at.
      {{"a-1-2"}, "a-1-2", "a-1-3"},
      // The counter's largest value cannot be advanced, so it starts afresh.
      {{"log-4294967295.txt"}, "log-4294967295.txt", "log-4294967295-1.txt"},
      {{"log-4294967294.txt", "log-4294967295.txt"}, "log-4294967294.txt", "log-4294967295-1.txt"},
      // Free names come back character for character.
      {{}, "my%20file .PDF", "my%20file .PDF"},
      {{"x-abc.txt"}, "x-abc.txt", "x-abc-1.txt"},
      {{"x-1a.txt"}, "x-1a.txt", "x-1a-1.txt"},
      {{"x-++1.txt"}, "x-++1.txt", "x-++1-1.txt"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.given);
    for (const auto& name : test.taken) take(name);
    EXPECT_EQ(check_file_or_append(in_dir(test.given)), in_dir(test.expected));
    for (const auto& name : test.taken) fs::remove(dir_ / name);
  }
}

TEST_F(NamingTest, ADirectoryCountsAsTaken) {
  fs::create_directory(dir_ / "report.pdf");
  EXPECT_EQ(check_file_or_append(in_dir("report.pdf")), in_dir("report-1.pdf"));
}

TEST_F(NamingTest, ASymbolicLinkCountsAsTakenEvenWhenItLeadsNowhere) {
  fs::create_symlink(dir_ / "missing" / "target", dir_ / "report.pdf");
  EXPECT_EQ(check_file_or_append(in_dir("report.pdf")), in_dir("report-1.pdf"));
}

TEST_F(NamingTest, CreatesNothing) {
  take("report.pdf");
  EXPECT_EQ(check_file_or_append(in_dir("report.pdf")), in_dir("report-1.pdf"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST(SafeFileNameTest, KeepsAFinalComponentTheFileSystemCanHold) {
  const std::string long_stem(300, 'n');
  // "é" is two bytes; a cut inside it must step back to the character before.
  const std::string accented = std::string(239, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.txt";
  const std::string long_extension = "name." + std::string(300, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf", "report.pdf"},
      {"docs/../report.pdf", "report.pdf"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"folder/", "download"},
      {std::string("a\0b", 3), "download"},
      {std::string(244, 'n'), std::string(244, 'n')},
      {long_stem + ".txt", std::string(240, 'n') + ".txt"},
      {accented, std::string(239, 'a') + ".txt"},
      {long_extension, long_extension.substr(0, 244)},
  };
  for (const auto& [given, expected] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(safe_file_name(given), expected);
  }
}

}  // namespace
}  // namespace hv
