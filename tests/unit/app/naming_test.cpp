// check_file_or_append against a real directory: the worked examples of the
// naming rules, plus the cases the rules leave open.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/naming.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty directory, removed with its contents afterwards, so the names one
// test takes are free again in the next.
class NamingTest : public ::testing::Test {
 protected:
  NamingTest() {
    // mkdtemp writes the chosen letters over the X's, so it needs a writable buffer. It returns a
    // pointer into that buffer, which dir_ copies before the string goes away.
    std::string pattern = (fs::temp_directory_path() / "harbovane-naming-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~NamingTest() override { fs::remove_all(dir_); }

  // The temporary stream closes at the end of the statement, so the file exists once this returns.
  // A name with a folder in it, such as "sub/b.txt", needs that folder to exist already.
  void take(const std::string& name) { std::ofstream(dir_ / name) << "taken"; }
  std::string in_dir(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Names relative to the test's directory: the files present beforehand, the name asked for, and
// the name that must come back.
struct NamingCase {
  std::vector<std::string> taken;
  std::string given;
  std::string expected;
};

TEST_F(NamingTest, ChoosesTheFirstFreeName) {
  // What follows the last dash of the stem is a counter only if it reads as a number up to
  // 4294967295. So "photo-007" gives 8 without its zeros and "scan-+5" gives 6, while "data-",
  // "x-1a" and "x-++1" are plain stems that get "-1" appended. A gap is filled first: with
  // "report" and "report-2" taken, the answer is "report-1".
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
    // The cases share one directory, so each one's files are removed again before the next; a
    // leftover "report.pdf" would change the answers of later cases.
    for (const auto& name : test.taken) take(name);
    EXPECT_EQ(check_file_or_append(in_dir(test.given)), in_dir(test.expected));
    for (const auto& name : test.taken) fs::remove(dir_ / name);
  }
}

TEST_F(NamingTest, AHeldNameCountsAsTakenUntilItIsLetGo) {
  NameMemo names;
  // A hold reserves the name within this memo without creating a file, so the second request for
  // the same name has to move on to "report-1.pdf".
  auto first = names.hold_free_path(in_dir("report.pdf"));
  auto second = names.hold_free_path(in_dir("report.pdf"));
  EXPECT_EQ(first.path(), in_dir("report.pdf"));
  EXPECT_EQ(second.path(), in_dir("report-1.pdf"));
  EXPECT_EQ(names.check_file_or_append(in_dir("report.pdf")), in_dir("report-2.pdf"));
  // The held names are the memo's own; what is on disk is everyone's.
  EXPECT_EQ(NameMemo().check_file_or_append(in_dir("report.pdf")), in_dir("report.pdf"));
  // The free function knows nothing of this memo's holds either; with an empty directory the plain
  // name is free.
  EXPECT_EQ(check_file_or_append(in_dir("report.pdf")), in_dir("report.pdf"));
  // Assigning an empty hold over the first one releases its name. The second hold still stands at
  // this point, yet the plain name is already free again.
  first = NameHold();
  EXPECT_EQ(names.check_file_or_append(in_dir("report.pdf")), in_dir("report.pdf"));
  { const NameHold gone = std::move(second); }
  // Moving the hold into a local carries the reservation along, and it ends with that local's
  // scope. Asking for "report-1.pdf" itself shows that it is free.
  EXPECT_EQ(names.check_file_or_append(in_dir("report-1.pdf")), in_dir("report-1.pdf"));
  // Neither holding nor checking a name has left a file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
  // The memo does not go on remembering a name that was let go as taken.
  take("report.pdf");
  EXPECT_EQ(names.check_file_or_append(in_dir("report.pdf")), in_dir("report-1.pdf"));
}

TEST_F(NamingTest, ADirectoryCountsAsTaken) {
  fs::create_directory(dir_ / "report.pdf");
  EXPECT_EQ(check_file_or_append(in_dir("report.pdf")), in_dir("report-1.pdf"));
}

TEST_F(NamingTest, ASymbolicLinkCountsAsTakenEvenWhenItLeadsNowhere) {
  // The link's target does not exist, so an existence check that follows links would call this
  // name free. The link itself must count as occupying it.
  fs::create_symlink(dir_ / "missing" / "target", dir_ / "report.pdf");
  EXPECT_EQ(check_file_or_append(in_dir("report.pdf")), in_dir("report-1.pdf"));
}

TEST_F(NamingTest, CreatesNothing) {
  take("report.pdf");
  EXPECT_EQ(check_file_or_append(in_dir("report.pdf")), in_dir("report-1.pdf"));
  // Only the file made by take is there: the suggested name is returned, not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST(SafeFileNameTest, KeepsOnlyAPlainVisibleName) {
  // Longer than the 255 bytes at which the expected names end, so the cases built from it have to
  // be cut.
  const std::string long_stem(300, 'n');
  const std::string accented = "\xC3\xA9";  // two bytes
  // A replaced character becomes one underscore whatever its length in bytes, while each invalid
  // UTF-8 byte gets its own. Leading dots are dropped, but a dot behind a replaced character
  // stays. In cutting, 251 letters plus ".pdf" make 255 bytes with the extension kept; 254 letters
  // plus a two-byte character would make 256, so the whole character goes. Some literals are split
  // because a hex escape would otherwise swallow the letters that follow.
  const struct {
    std::string given;
    std::string expected;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {".bash_profile", "bash_profile"},
      {".xsessionrc", "xsessionrc"},
      {"...pam_environment", "pam_environment"},
      {"a\nb", "a_b"},
      {"a\tb\x01\x7f\r.txt", "a_b___.txt"},
      {"\n.profile", "_.profile"},
      {std::string("a\0b", 3), "a_b"},
      {"\xC2\x85next", "_next"},
      {"invoice\xE2\x80\xAE"
       "fdp.exe",
       "invoice_fdp.exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8"
       "\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9Cx",
       std::string(11, '_') + "x"},
      {"bad\xFF\xC0utf8", "bad__utf8"},
      // Invisible characters: zero-width space, joiners, word joiner, byte
      // order mark, soft hyphen, a Hangul filler, a tag, a line separator.
      {"\xE2\x80\x8B.bashrc", "_.bashrc"},
      {"a\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xA0\xEF\xBB\xBF\xC2\xAD\xE3\x85\xA4\xF3\xA0\x80\x81\xE2\x80\xA8z",
       "a________z"},
      {"caf" + accented + ".txt", "caf" + accented + ".txt"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"dir/", "download"},
      {"...", "download"},
      {"\n\t", "__"},
      {long_stem + ".pdf", std::string(251, 'n') + ".pdf"},
      {long_stem, std::string(255, 'n')},
      {std::string(254, 'n') + accented, std::string(254, 'n')},
      {"a." + long_stem, ("a." + long_stem).substr(0, 255)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.given);
    EXPECT_EQ(safe_file_name(test.given), test.expected);
  }
}

TEST_F(NamingTest, ACounterNeverMakesANameTooLong) {
  // 251 + 4 = 255 bytes, so a counter fits only if the stem gives way: "-1" leaves 249 letters,
  // and 249 + 2 + 4 is 255 again.
  const std::string longest = std::string(251, 'n') + ".pdf";
  take(longest);
  EXPECT_EQ(check_file_or_append(in_dir(longest)), in_dir(std::string(249, 'n') + "-1.pdf"));
  take(std::string(249, 'n') + "-1.pdf");
  // With 1 to 9 taken, the next counter has two digits and costs one more letter: 248 + 3 + 4 =
  // 255. The stem's length therefore has to be worked out anew for each counter.
  for (int i = 2; i <= 9; ++i) take(std::string(249, 'n') + "-" + std::to_string(i) + ".pdf");
  EXPECT_EQ(check_file_or_append(in_dir(longest)), in_dir(std::string(248, 'n') + "-10.pdf"));
  // Without an extension the counter takes its two bytes from the end: 253 + 2 = 255.
  const std::string bare(255, 'n');
  take(bare);
  EXPECT_EQ(check_file_or_append(in_dir(bare)), in_dir(std::string(253, 'n') + "-1"));
}

// Names already handed out in a burst are remembered; a name that leaves the
// directory is the first free one again.
TEST_F(NamingTest, ABurstOfOneNameStillGetsTheFirstFreeName) {
  NameMemo names;
  take("burst.txt");
  // Each chosen name is created before the next request, so the answer advances by one per pass up
  // to "burst-20.txt".
  for (int i = 1; i <= 20; ++i) {
    const auto chosen = names.check_file_or_append(in_dir("burst.txt"));
    ASSERT_EQ(chosen, in_dir("burst-" + std::to_string(i) + ".txt"));
    take("burst-" + std::to_string(i) + ".txt");
  }
  // A gap opens below names the memo has already handed out; going on from the last counter would
  // give 21 instead of 7.
  fs::remove(dir_ / "burst-7.txt");
  EXPECT_EQ(names.check_file_or_append(in_dir("burst.txt")), in_dir("burst-7.txt"));
  take("burst-7.txt");
  // A rename within the directory frees the old name just as a removal does. The gap at 7 was
  // filled first, so 3 is now the only one.
  fs::rename(dir_ / "burst-3.txt", dir_ / "moved.txt");
  EXPECT_EQ(names.check_file_or_append(in_dir("burst.txt")), in_dir("burst-3.txt"));
  fs::remove(dir_ / "burst.txt");
  EXPECT_EQ(names.check_file_or_append(in_dir("burst.txt")), in_dir("burst.txt"));
}

// The memo watches a directory only while it remembers names there: a
// departure forgets its names and its watch.
TEST_F(NamingTest, AMemoWatchesOnlyTheDirectoriesItRemembers) {
  // On Linux, the fdinfo entry of an inotify descriptor has one line beginning "inotify wd:" for
  // each watch, so this counts the watches of the whole process.
  auto watches = [] {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fdinfo")) {
      std::ifstream info(entry.path());
      for (std::string line; std::getline(info, line);) count += line.rfind("inotify wd:", 0) == 0 ? 1 : 0;
    }
    return count;
  };
  // Taken before the memo exists, so watches held by anything else in the process do not disturb
  // the comparisons.
  const auto before = watches();
  NameMemo names;
  fs::create_directory(dir_ / "sub");
  take("a.txt");
  take("sub/b.txt");
  EXPECT_EQ(names.check_file_or_append(in_dir("a.txt")), in_dir("a-1.txt"));
  EXPECT_EQ(names.check_file_or_append(in_dir("sub/b.txt")), in_dir("sub/b-1.txt"));
  // One watch for the test's directory and one for "sub", since a name was found taken in each.
  EXPECT_EQ(watches(), before + 2);
  fs::remove(dir_ / "sub" / "b.txt");
  // The question concerns the other directory, yet it is enough for the memo to notice the
  // departure from "sub" and drop that watch.
  EXPECT_EQ(names.check_file_or_append(in_dir("a.txt")), in_dir("a-1.txt"));
  EXPECT_EQ(watches(), before + 1);
  EXPECT_EQ(names.check_file_or_append(in_dir("sub/b.txt")), in_dir("sub/b.txt"));
}

}  // namespace
}  // namespace hv
