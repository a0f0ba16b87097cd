#include "shell/program_folders.h"

#include <gtest/gtest.h>

namespace hv::shell {
namespace {

// The app maker copies the files the program it copies would load, from the
// same folders in the same order: a package's own place follows from the
// build's library folder and package name, not from a name written twice.
TEST(ProgramFolders, BesideThenThePackagesPlacesInOrder) {
  const auto folders = program_folders("/opt/site/bin/mail", kWebExtensionFolder);
  ASSERT_EQ(folders.size(), 4u);
  EXPECT_EQ(folders[0], "/opt/site/bin/web-extensions");
  EXPECT_EQ(folders[1].filename(), "web-extensions");
  EXPECT_EQ(folders[2], "/opt/site/lib/mail/web-extensions");
  EXPECT_TRUE(folders[3].is_absolute());
  EXPECT_EQ(folders[3].filename(), "web-extensions");
}

// The modules are looked for by the same rule, each kind in a folder of its
// own: WebKit loads whatever is in the web extension's folder into every page.
TEST(ProgramFolders, ModulesFollowTheSameRuleBesideTheExtensionsFolder) {
  const auto extensions = program_folders("/opt/site/bin/mail", kWebExtensionFolder);
  const auto modules = program_folders("/opt/site/bin/mail", kModuleFolder);
  ASSERT_EQ(modules.size(), extensions.size());
  for (std::size_t i = 0; i < modules.size(); ++i) {
    EXPECT_EQ(modules[i].parent_path(), extensions[i].parent_path()) << i;
    EXPECT_EQ(modules[i].filename(), "modules") << i;
  }
}

}  // namespace
}  // namespace hv::shell
