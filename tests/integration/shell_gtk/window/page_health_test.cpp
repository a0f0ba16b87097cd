// What the window tells about its page in the real WebKitGTK: a web process
// that WebKit ends for its memory (here held to a small limit) is reported as
// such, and the app's answer reloads the page with its notice, twice in a row
// without the crash loop's error view; which load errors are the network's.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/page_recovery.h"
#include "integration/shell_gtk/window_fixture.h"
#include "shell_gtk/window/page_watch.h"
#include "support/http_server.h"

namespace hv::shell::gtk {
namespace {

using test::run_main_loop_until;

// Fills memory in its first two loads (counted in its local storage), until WebKit ends its web process.
constexpr const char* kGreedyPage = R"(<!doctype html><script>
  const loads = Number(localStorage.getItem('loads') || 0) + 1;
  localStorage.setItem('loads', String(loads));
  const kept = [];
  if (loads <= 2) setInterval(() => { const block = new Uint8Array(32 << 20); block.fill(loads); kept.push(block); }, 20);
</script>)";

class PageHealthTest : public test::WebWindowFixture {
 protected:
  PageHealthTest() {
    context_ = create_web_context("com.lumo.test", WebsiteData::Ephemeral,
                                  WebProcessMemory{.limit_mib = 300, .check_seconds = 0.2});
  }

  // A window on `uri` whose page events the app's recovery answers, after `seen` has seen them.
  std::shared_ptr<WebWindow> open_answered(const std::string& uri, std::function<void(WindowEvent&)> seen) {
    WindowSettings settings;
    settings.label = "lumo";
    return std::make_shared<WebWindow>(
        context_.get(),
        WindowDescription{.settings = settings,
                          .content = uri,
                          .handlers = {.close_requested = [](WebWindow&) { return true; },
                                       .page_event =
                                           [this, seen = std::move(seen)](WindowEvent& event) {
                                             seen(event);
                                             recovery_.answer(event);
                                           }}});
  }

  PageRecovery recovery_;
};

TEST_F(PageHealthTest, APageEndedForItsMemoryIsReloadedWithItsNoticeAndTwiceIsNoCrashLoop) {
  test::HttpServer server;
  server.route("/", test::Response{.body = kGreedyPage, .headers = {{"Content-Type", "text/html"}}});
  std::vector<WindowEventKind> events;
  auto window = open_answered(server.url("/"), [&](WindowEvent& event) { events.push_back(event.kind); });
  // Loaded three times: first, and after each of the two ends.
  ASSERT_TRUE(run_main_loop_until([&] { return server.requests("/") == 3; }));
  EXPECT_EQ(std::count(events.begin(), events.end(), WindowEventKind::WebProcessOutOfMemory), 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), WindowEventKind::WebProcessCrashed), 0);
  EXPECT_EQ(window->notice_bar().text(), kMemoryReloadedMessage);
  EXPECT_FALSE(window->error_view().shown());
}

TEST(NetworkFailure, OnlyTheNetworksFailuresOnTheWayToTheSite) {
  struct Case {
    GQuark domain;
    int code;
    const char* uri;
    std::optional<NetworkFailureKind> kind;
    std::string host;
  };
  const std::vector<Case> cases = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "http://localhost:8081/inbox", NetworkFailureKind::Refused,
       "localhost:8081"},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, "https://mail.example.org/", NetworkFailureKind::NoRoute,
       "mail.example.org"},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "https://[::1]:8443/", NetworkFailureKind::NoRoute,
       "[::1]:8443"},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "https://mail.example.org/",
       NetworkFailureKind::NameNotResolved, "mail.example.org"},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, "https://mail.example.org/",
       NetworkFailureKind::NameNotResolved, "mail.example.org"},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "https://mail.example.org/", NetworkFailureKind::TimedOut,
       "mail.example.org"},
      {G_TLS_ERROR, G_TLS_ERROR_EOF, "https://mail.example.org/", NetworkFailureKind::SecureConnectionCut,
       "mail.example.org"},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "https://mail.example.org/",
       NetworkFailureKind::SecureConnectionCut, "mail.example.org"},
      // What the site answered, or what WebKit tells on a page of its own.
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "http://mail.example.org/", std::nullopt, ""},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "https://mail.example.org/", std::nullopt, ""},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "https://mail.example.org/", std::nullopt, ""},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       "https://mail.example.org/a.pdf", std::nullopt, ""},
  };
  for (const auto& test : cases) {
    g_autoptr(GError) error = g_error_new_literal(test.domain, test.code, "failed");
    const auto failure = network_failure(test.uri, error);
    ASSERT_EQ(failure.has_value(), test.kind.has_value()) << test.uri << " " << test.code;
    if (!failure) continue;
    EXPECT_EQ(failure->kind, *test.kind) << test.uri;
    EXPECT_EQ(failure->host, test.host);
  }
}

TEST_F(PageHealthTest, ASiteThatRefusesGetsTheUnreachableViewAndNoPageOfWebKits) {
  const std::string uri = "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/";
  std::vector<WindowEvent> events;
  WindowSettings settings;
  settings.label = "lumo";
  PageRecovery recovery;
  auto window = std::make_shared<WebWindow>(
      context_.get(), WindowDescription{.settings = settings,
                                        .content = uri,
                                        .handlers = {.close_requested = [](WebWindow&) { return true; },
                                                     .page_event =
                                                         [&](WindowEvent& event) {
                                                           events.push_back(event);
                                                           recovery.answer(event);
                                                         }}});
  // Tried again by itself: the first wait is a second, the next two.
  ASSERT_TRUE(run_main_loop_until([&] { return events.size() >= 2; }));
  for (const auto& event : events) {
    EXPECT_EQ(event.kind, WindowEventKind::PageUnreachable);
    EXPECT_EQ(event.failure.kind, NetworkFailureKind::Refused);
  }
  EXPECT_TRUE(window->error_view().shown());
  EXPECT_EQ(evaluate(*window, "document.documentElement.outerHTML.length < 100"), "true");
}

}  // namespace
}  // namespace hv::shell::gtk
