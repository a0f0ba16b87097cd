// A site that cannot be reached: the error view says why, and the page is
// tried again after waits that double up to a longest one, at once when the
// network comes back, and from the first wait again once a page is shown.

#include "app/unreachable_site.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_window.h"

namespace hv {
namespace {

using shell::NetworkFailure;
using shell::NetworkFailureKind;

// The retry tests share this one failure, so their expected views differ in nothing but the wait.
const NetworkFailure kRefused{NetworkFailureKind::Refused, "localhost:8081"};

// Builds the text the fake window records for one failure. The message comes from
// unreachable_message itself, so these tests pin the waits and the last test pins the wording.
std::string view(int milliseconds) {
  return "show_unreachable_view " + unreachable_message(kRefused) + " in " + std::to_string(milliseconds) +
         "ms";
}

TEST(UnreachableSite, TriesAgainAfterWaitsThatDoubleUpToTheLongest) {
  test::FakeWindow window;
  UnreachableSite site;
  // Doubling 1000 four times gives 16000; a fifth doubling would give 32000, past the longest
  // wait, so the sixth failure gets 30000 and the later ones stay there.
  for (int i = 0; i < 8; ++i) site.failed(window, kRefused);
  EXPECT_EQ(window.calls(), (std::vector<std::string>{view(1000), view(2000), view(4000), view(8000),
                                                      view(16000), view(30000), view(30000), view(30000)}));
}

TEST(UnreachableSite, TheNetworkComingBackTriesAtOnceAndStartsTheWaitsAgain) {
  test::FakeWindow window;
  UnreachableSite site;
  for (int i = 0; i < 4; ++i) site.failed(window, kRefused);
  // Without this call the fifth failure would wait 16000 ms; with it the page reloads and that
  // failure waits 1000.
  site.network_available(window);
  site.failed(window, kRefused);
  EXPECT_EQ(window.calls(),
            (std::vector<std::string>{view(1000), view(2000), view(4000), view(8000), "reload", view(1000)}));
}

TEST(UnreachableSite, ANetworkThatComesBackLeavesAWindowThatIsNotWaitingAlone) {
  test::FakeWindow shown;
  test::FakeWindow waiting;
  UnreachableSite site;
  // No failure has come before this call, so there is nothing to try again and no reload may be
  // asked for.
  site.network_available(shown);
  site.failed(waiting, kRefused);
  // Ends the wait the failure began; otherwise the next call would reload this window.
  site.page_shown(waiting);
  site.network_available(waiting);
  EXPECT_EQ(shown.calls(), std::vector<std::string>{});
  EXPECT_EQ(waiting.calls(), std::vector<std::string>{view(1000)});
}

TEST(UnreachableSite, APageShownStartsTheWaitsAgain) {
  test::FakeWindow window;
  UnreachableSite site;
  for (int i = 0; i < 3; ++i) site.failed(window, kRefused);
  // Without this the fourth failure would wait 8000 ms.
  site.page_shown(window);
  site.failed(window, kRefused);
  EXPECT_EQ(window.calls(), (std::vector<std::string>{view(1000), view(2000), view(4000), view(1000)}));
}

TEST(UnreachableSite, TheMessageSaysWhatFailedInPlainWords) {
  const std::vector<std::pair<NetworkFailureKind, std::string>> cases = {
      {NetworkFailureKind::Refused, "mail.example.org refused the connection."},
      {NetworkFailureKind::NoRoute,
       "There is no way to mail.example.org from this network: it may be down or not joined yet."},
      {NetworkFailureKind::NameNotResolved,
       "The name mail.example.org could not be found: the network may be down or not joined yet."},
      {NetworkFailureKind::TimedOut, "mail.example.org did not answer in time."},
      {NetworkFailureKind::SecureConnectionCut,
       "The secure connection to mail.example.org was cut off before it was set up."},
  };
  for (const auto& [kind, what] : cases) {
    // The kind picks the middle sentence and the host is put into it; the opening and the last
    // line stay the same.
    EXPECT_EQ(unreachable_message({kind, "mail.example.org"}),
              "The site cannot be reached. " + what + "\nThe app tries again by itself.");
  }
}

}  // namespace
}  // namespace hv
