// The shell's window in a real web view: scripts handed over from several
// threads, size and monitor queries, and the program's own content origin.

#include "shell_gtk/web_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "integration/shell_gtk/window_fixture.h"
#include "shell_gtk/content_scheme.h"
#include "shell_gtk/web_context.h"
#include "support/main_loop.h"

namespace hv::shell::gtk {
namespace {

using test::run_main_loop_until;
using WebWindowTest = test::WebWindowFixture;

TEST_F(WebWindowTest, ScriptsFromManyThreadsRunInTheOrderEachThreadSentThem) {
  auto window = open("lumo://localhost/index.html");
  ASSERT_EQ(evaluate(*window, "document.title"), "\"harbovane\"");
  constexpr int kThreads = 4;
  constexpr int kScripts = 50;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&window, thread] {
      for (int index = 0; index < kScripts; ++index) {
        const std::string key = std::to_string(thread);
        ASSERT_TRUE(window->evaluate_script("window.seen = window.seen || {}; window.seen[" + key +
                                            "] = (window.seen[" + key + "] || []).concat(" +
                                            std::to_string(index) + ");"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::string expected_one = "[";
  for (int index = 0; index < kScripts; ++index) expected_one += (index ? "," : "") + std::to_string(index);
  expected_one += "]";
  std::string expected = "{";
  for (int thread = 0; thread < kThreads; ++thread) {
    expected += (thread ? ",\"" : "\"") + std::to_string(thread) + "\":" + expected_one;
  }
  expected += "}";
  // Posted after every thread's scripts, so it runs after them.
  ASSERT_TRUE(window->evaluate_script("window.done = true;"));
  ASSERT_TRUE(run_main_loop_until([&] { return evaluate(*window, "window.done === true") == "true"; }));
  EXPECT_EQ(evaluate(*window, "window.seen"), expected);
}

TEST_F(WebWindowTest, InitializationScriptsRunInOrderBeforeThePageInEveryFrame) {
  // Each document records the order in which the scripts ran, then its own
  // script; the frame hands its record to the top document.
  const std::vector<std::string> scripts = {"window.ran = ['first'];", "window.ran.push('second');"};
  const std::string frame =
      "<script>window.ran.push('page'); parent.postMessage(window.ran.join(), '*');</script>";
  char* escaped_frame = g_uri_escape_string(frame.c_str(), nullptr, FALSE);
  const std::string top =
      "<script>window.ran.push('page'); window.frameRan = null;"
      "addEventListener('message', (event) => { window.frameRan = event.data; });</script>"
      "<iframe src=\"data:text/html," +
      std::string(escaped_frame) + "\"></iframe>";
  g_free(escaped_frame);
  char* escaped_top = g_uri_escape_string(top.c_str(), nullptr, FALSE);
  auto window = open(std::string("data:text/html,") + escaped_top, 640, 480, scripts);
  g_free(escaped_top);
  EXPECT_EQ(evaluate(*window, "window.ran"), R"(["first","second","page"])");
  ASSERT_TRUE(run_main_loop_until([&] { return evaluate(*window, "window.frameRan") != "null"; }));
  EXPECT_EQ(evaluate(*window, "window.frameRan"), R"("first,second,page")");
}

TEST_F(WebWindowTest, AGoneWindowRefusesScriptsAndRequests) {
  auto window = open("lumo://localhost/index.html");
  window->close();
  EXPECT_EQ(window->web_view(), nullptr);
  EXPECT_FALSE(window->evaluate_script("1;"));
  EXPECT_FALSE(window->show());
  EXPECT_FALSE(window->inner_size());
}

TEST_F(WebWindowTest, SizeAndMonitorsInPhysicalPixels) {
  auto window = open("lumo://localhost/index.html", 640, 480);
  ASSERT_TRUE(run_main_loop_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->gtk_window())); }));
  auto size = window->inner_size();
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 640u);
  EXPECT_EQ(size->height, 480u);
  auto monitors = window->available_monitors();
  ASSERT_TRUE(monitors);
  ASSERT_EQ(monitors->size(), 1u);
  EXPECT_EQ(monitors->front().size.width, 1280u);
  EXPECT_EQ(monitors->front().size.height, 1024u);
  EXPECT_EQ(monitors->front().scale_factor, 1.0);
  auto current = window->current_monitor();
  ASSERT_TRUE(current && current->has_value());
  EXPECT_EQ((*current)->size.width, 1280u);
}

TEST_F(WebWindowTest, ContentOriginServesEmbeddedFilesWithTheirTypes) {
  auto window = open("lumo://localhost/");
  EXPECT_EQ(evaluate(*window, "location.href"), "\"lumo://localhost/\"");
  EXPECT_EQ(evaluate(*window, "getComputedStyle(document.body).backgroundColor"), "\"rgb(244, 239, 230)\"");
  EXPECT_EQ(evaluate(*window, "window.isSecureContext"), "true");
  ASSERT_TRUE(window->evaluate_script(
      "fetch('/no-such-file.js').then(r => window.missing = r.status, e => window.missing = String(e));"
      "fetch('/style.css').then(r => window.css = r.headers.get('Content-Type'));"));
  ASSERT_TRUE(
      run_main_loop_until([&] { return evaluate(*window, "window.missing && window.css ? 1 : 0") == "1"; }));
  EXPECT_EQ(evaluate(*window, "[window.missing, window.css]"), "[404,\"text/css; charset=utf-8\"]");
}

TEST(ContentScheme, RequestPathsMapToEmbeddedNames) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/", "index.html"},           {"", "index.html"},          {"/style.css", "style.css"},
      {"/docs/", "docs/index.html"}, {"/a%20b.html", "a b.html"}, {"/../secret", std::nullopt},
      {"/a/%2E%2E/b", std::nullopt}, {"/a//b", std::nullopt},     {"/x%00y", std::nullopt},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(content_file_name(path), name) << path;
}

TEST(ContentScheme, StartAddressesResolveAgainstTheContentOrigin) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://localhost:8081/", "http://localhost:8081/"},
      {"https://example.org/a?b#c", "https://example.org/a?b#c"},
      {"index.html", "lumo://localhost/index.html"},
      {"/docs/page.html?x=1", "lumo://localhost/docs/page.html?x=1"},
      {"../up.html", "lumo://localhost/up.html"},
      {"", "lumo://localhost/"},
      {"//otherhost/x", "lumo://otherhost/x"},
  };
  for (const auto& [address, resolved] : cases) {
    auto result = resolve_content_address(address);
    ASSERT_TRUE(result) << address << ": " << result.error().message;
    EXPECT_EQ(*result, resolved) << address;
  }
  EXPECT_FALSE(resolve_content_address("http://[broken/"));
}

TEST(ContentScheme, TypesByExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"index.html", "text/html; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"icon.svg", "image/svg+xml"},
      {"data.bin", "application/octet-stream"},
      {"html", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(content_mime_type(name), type) << name;
}

}  // namespace
}  // namespace hv::shell::gtk
