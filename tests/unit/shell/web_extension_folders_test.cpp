#include "shell/web_extension_folders.h"

#include <gtest/gtest.h>

namespace hv::shell {
namespace {

// The app maker copies the extension the program it copies would load, from
// the same folders in the same order: a package's own place follows from the
// build's library folder and package name, not from a name written twice.
TEST(WebExtensionFolders, BesideThenThePackagesPlacesInOrder) {
  const auto folders = web_extension_folders("/opt/site/bin/mail");
  ASSERT_EQ(folders.size(), 4u);
  EXPECT_EQ(folders[0], "/opt/site/bin/web-extensions");
  EXPECT_EQ(folders[1].filename(), "web-extensions");
  EXPECT_EQ(folders[2], "/opt/site/lib/mail/web-extensions");
  EXPECT_TRUE(folders[3].is_absolute());
}

}  // namespace
}  // namespace hv::shell
