// A download's file stays invisible until committed, and a commit never
// replaces what is there.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/naming.h"
#include "services/pending_file.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own, so files() can be compared with the full expected
// content.
class PendingFileTest : public ::testing::Test {
 protected:
  PendingFileTest() {
    // mkdtemp() replaces the six X characters in place, so the pattern must be a writable string
    // and not a literal.
    std::string pattern = (fs::temp_directory_path() / "harbovane-pending-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~PendingFileTest() override { fs::remove_all(dir_); }

  // Every entry of the directory, hidden ones included, with its content.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::ostringstream content;
      content << std::ifstream(entry.path()).rdbuf();
      found[entry.path().filename().string()] = content.str();
    }
    return found;
  }

  fs::path dir_;
};

TEST_F(PendingFileTest, IsNamedOnlyWhenCommitted) {
  auto file = PendingFile::create(dir_);
  ASSERT_TRUE(file) << file.error().message;
  ASSERT_TRUE(file->write("hello, "));
  ASSERT_TRUE(file->write("world"));
  // files() lists hidden names too, so an empty map shows that the data written so far has no
  // entry in the directory at all.
  EXPECT_TRUE(files().empty());
  // The second argument supplies the name to use when the wanted one is taken. The result is the
  // path really used, which callers must read instead of assuming the one they passed.
  auto saved = file->commit((dir_ / "greeting.txt").string(), check_file_or_append);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, (dir_ / "greeting.txt").string());
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"greeting.txt", "hello, world"}}));
}

TEST_F(PendingFileTest, LeavesNothingWhenNotCommitted) {
  {
    // The inner scope destroys the file without a commit, and that alone must discard the data.
    auto file = PendingFile::create(dir_);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("partial"));
  }
  EXPECT_TRUE(files().empty());
}

TEST_F(PendingFileTest, TakesTheNextFreeNameWhenTheNameWasTakenMeanwhile) {
  auto file = PendingFile::create(dir_);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("new"));
  // The other file appears after create() but before commit(), so the clash can be noticed only at
  // the commit. The existing content must survive, and the download goes to report-1.pdf.
  std::ofstream(dir_ / "report.pdf") << "mine";
  auto saved = file->commit((dir_ / "report.pdf").string(), check_file_or_append);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, (dir_ / "report-1.pdf").string());
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"report.pdf", "mine"}, {"report-1.pdf", "new"}}));
}

TEST_F(PendingFileTest, HasTheDefaultPermissionsLessTheUmask) {
  // 0666 less 027 leaves 0640. The mask belongs to the whole process, so it is put back right
  // after create() and before any ASSERT could leave the test early.
  mode_t old_mask = ::umask(027);
  auto file = PendingFile::create(dir_);
  ::umask(old_mask);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->commit((dir_ / "a").string(), check_file_or_append));
  EXPECT_EQ(fs::status(dir_ / "a").permissions(), fs::perms(0640));
}

TEST_F(PendingFileTest, ReportsADirectoryThatCannotHoldFiles) {
  std::ofstream(dir_ / "plain") << "a regular file";
  // A path below a regular file cannot be opened as a directory, and the system's reason has to
  // reach the message.
  auto file = PendingFile::create(dir_ / "plain" / "Downloads");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message,
            "Cannot create a file in " + (dir_ / "plain" / "Downloads").string() + ": Not a directory");
}

// Hidden files of a process that has ended are removed; those of live
// processes, and every other file, stay.
TEST_F(PendingFileTest, RemovesTheHiddenFilesOfEndedProcessesOnly) {
  // Yields the number of a process that has surely ended. The child leaves through _exit() so that
  // it runs none of the test program's cleanup, and waitpid() is needed because an ended child
  // keeps its process entry until it is collected.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const auto gone = std::to_string(ended);
  const auto live = std::to_string(::getpid());
  // Each name fails one condition for removal: the process still runs (this one, or process 1),
  // the ending is not .part, the hexadecimal part is too short, or the prefix or its leading dot
  // is absent.
  const std::string kept[] = {
      ".harbovane-" + live + "-0123456789abcdef.part",
      ".harbovane-" + live + "-0123456789abcdef.part.wkdownload",
      ".harbovane-1-0123456789abcdef.part",
      ".harbovane-" + gone + "-0123456789abcdef.txt",
      ".harbovane-" + gone + "-0123.part",
      "report.part",
      "harbovane-" + gone + "-0123456789abcdef.part",
  };
  const std::string removed[] = {
      ".harbovane-" + gone + "-0123456789abcdef.part",
      ".harbovane-" + gone + "-fedcba9876543210.part.wkdownload",
  };
  for (const auto& name : kept) std::ofstream(dir_ / name) << "kept";
  for (const auto& name : removed) std::ofstream(dir_ / name) << "removed";
  // A directory whose name fits the pattern must stay as well. It accounts for the extra 1 in the
  // count below.
  fs::create_directory(dir_ / (".harbovane-" + gone + "-00000000000000aa.part"));

  PendingFile::remove_abandoned(dir_);
  auto left = files();
  EXPECT_EQ(left.size(), std::size(kept) + 1);
  for (const auto& name : kept) EXPECT_EQ(left.count(name), 1u) << name;
}

// The process number in the name is what lets a later cleanup tell abandoned files from those
// still being written.
TEST_F(PendingFileTest, HiddenNamesNameTheirProcess) {
  const auto path = PendingFile::temp_path_in(dir_);
  EXPECT_TRUE(
      fs::path(path).filename().string().starts_with(".harbovane-" + std::to_string(::getpid()) + "-"));
}

}  // namespace
}  // namespace hv
