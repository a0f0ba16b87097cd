// The sites whose start pages asked for an HTTP sign-in outlive a restart, in
// a file made on the first one, and are only kept in memory without a file.

#include "shell_gtk/web/sign_in_sites.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "support/temp_home.h"

namespace hv::shell::gtk {
namespace {

TEST(SignInSitesTest, SitesOutliveARestartInAFileMadeOnTheFirstSignIn) {
  test::TempHome home;
  const auto file = home.path() / "data" / "com.example" / "sign-in-sites";
  {
    SignInSites sites(file);
    EXPECT_FALSE(sites.contains("http://127.0.0.1:9091"));
    sites.add("http://127.0.0.1:9091");
    sites.add("http://127.0.0.1:9091");
    sites.add("https://nas.local");
  }
  SignInSites restarted(file);
  EXPECT_TRUE(restarted.contains("http://127.0.0.1:9091"));
  EXPECT_TRUE(restarted.contains("https://nas.local"));
  EXPECT_FALSE(restarted.contains("http://127.0.0.1:9092"));
}

TEST(SignInSitesTest, WithoutAFileTheSitesAreKeptWhileTheProgramRuns) {
  test::TempHome home;
  const auto entries = [&] {
    return std::distance(std::filesystem::recursive_directory_iterator(home.path()),
                         std::filesystem::recursive_directory_iterator());
  };
  const auto before = entries();
  SignInSites sites;
  sites.add("http://127.0.0.1:9091");
  EXPECT_TRUE(sites.contains("http://127.0.0.1:9091"));
  EXPECT_EQ(entries(), before);
}

}  // namespace
}  // namespace hv::shell::gtk
