/*
 * Drives get_data_dir with a settings value inside a temporary home and checks the path it
 * returns, what appears on disk and with which mode, and the exact text and exit code when the
 * process ends instead. The cases steer the lookup through XDG_CONFIG_HOME and HOME, which they
 * change only after the fixture has built the home. Expected exits run in a child process, so the
 * test itself carries on to its next check.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/startup.h"
#include "support/temp_home.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

ShellSettings named(std::optional<std::string> product_name) {
  ShellSettings settings;
  settings.product_name = std::move(product_name);
  return settings;
}

// The exact standard-error text of a fatal end, as a death-test pattern.
std::string exactly(const std::string& message) {
  // In the replacement, "$&" stands for the matched character, so "a.b" becomes "a\.b" and matches
  // literally. The anchors make any further output, before or after the message, a mismatch.
  return "^" + std::regex_replace(message, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\n$";
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  // Directory iteration has no fixed order; sorting lets callers compare against literal lists.
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  // ASSERT_EQ needs a void function. If stat fails, the zeroed status gives mode 0, which is
  // neither a directory nor a regular file.
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

class DataDirTest : public testing::Test {
 protected:
  test::TempHome home;
};

TEST_F(DataDirTest, CreatesOnlyTheDataDirectoryWithTheFileCreationMaskApplied) {
  fs::create_directory(home.config_dir());
  // The mask belongs to the whole process, so it is put back straight after the call. A directory
  // asked for with 0777 ends up as 0777 & ~027 = 0750.
  auto previous = ::umask(027);
  auto path = get_data_dir(named("harbovane"));
  ::umask(previous);

  EXPECT_EQ(path, home.config_dir() / "harbovane");
  EXPECT_TRUE(S_ISDIR(mode_of(path)));
  EXPECT_EQ(mode_of(path) & 07777, 0750u);
  EXPECT_EQ(entries(home.path()), (std::vector<std::string>{".config", ".config/harbovane"}));
}

TEST_F(DataDirTest, LeavesWhatAlreadyExistsUntouched) {
  fs::create_directories(home.config_dir() / "harbovane");
  // Set explicitly, so that the later comparison with 0700 does not depend on the mask the tests
  // run under.
  fs::permissions(home.config_dir() / "harbovane", fs::perms::owner_all);
  std::ofstream(home.config_dir() / "harbovane" / "kept") << "x";
  // A plain file in the directory's place is accepted too: the path comes back and the file stays
  // a file.
  std::ofstream(home.config_dir() / "plain") << "a file";

  EXPECT_EQ(get_data_dir(named("harbovane")), home.config_dir() / "harbovane");
  EXPECT_EQ(get_data_dir(named("plain")), home.config_dir() / "plain");

  EXPECT_EQ(mode_of(home.config_dir() / "harbovane") & 07777, 0700u);
  EXPECT_TRUE(S_ISREG(mode_of(home.config_dir() / "plain")));
  EXPECT_EQ(entries(home.config_dir()), (std::vector<std::string>{"harbovane", "harbovane/kept", "plain"}));
}

TEST_F(DataDirTest, UsesHomeWhenXdgConfigHomeIsUnsetOrRelative) {
  fs::create_directory(home.path() / ".config");
  // Unset, empty and relative values must all lead to the same place. The first pass creates the
  // directory, the other two find it there.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    if (value == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", value, 1);
    }
    EXPECT_EQ(get_data_dir(named("harbovane")), home.path() / ".config" / "harbovane");
  }
}

TEST_F(DataDirTest, FollowsXdgConfigHome) {
  fs::create_directory(home.path() / "elsewhere");
  setenv("XDG_CONFIG_HOME", (home.path() / "elsewhere").c_str(), 1);
  EXPECT_EQ(get_data_dir(named("harbovane")), home.path() / "elsewhere" / "harbovane");
  EXPECT_TRUE(fs::is_directory(home.path() / "elsewhere" / "harbovane"));
}

using DataDirDeathTest = DataDirTest;

TEST_F(DataDirTest, MakesAMissingConfigurationDirectoryForItsOwnerOnly) {
  ASSERT_FALSE(fs::exists(home.config_dir()));
  EXPECT_EQ(get_data_dir(named("harbovane")), home.config_dir() / "harbovane");
  EXPECT_TRUE(fs::is_directory(home.config_dir() / "harbovane"));
  // Masking with perms::all keeps the permission bits and drops the file type; the new parent must
  // be exactly 0700.
  EXPECT_EQ(fs::status(home.config_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DataDirDeathTest, EndsTheProcessWhenTheDirectoryCannotBeMade) {
  std::ofstream(home.path() / "file") << "not a directory";
  // A path below a plain file cannot be created by any user, root included, so the failure does
  // not depend on who runs the test.
  setenv("XDG_CONFIG_HOME", (home.path() / "file").c_str(), 1);
  EXPECT_EXIT(get_data_dir(named("harbovane")), testing::ExitedWithCode(EXIT_FAILURE),
              exactly("Can't create dir " + (home.path() / "file" / "harbovane").string()));
}

TEST_F(DataDirDeathTest, EndsTheProcessWithoutAConfigurationDirectoryOrProductName) {
  EXPECT_EXIT(get_data_dir(named(std::nullopt)), testing::ExitedWithCode(EXIT_FAILURE),
              exactly("Failed to get data dirname: the shell settings have no product name"));
  // The shorter message below is the beginning of the one above; only the anchored pattern tells
  // the two ends apart.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EXIT(get_data_dir(named("harbovane")), testing::ExitedWithCode(EXIT_FAILURE),
              exactly("Failed to get data dirname"));
}

}  // namespace
}  // namespace hv
