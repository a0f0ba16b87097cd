// The shell's window in a real web view: scripts handed over from several
// threads, size and monitor queries, and the program's own content origin.

#include "shell_gtk/web_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "integration/shell_gtk/window_fixture.h"
#include "shell_gtk/web/content_scheme.h"
#include "shell_gtk/web/web_context.h"
#include "support/http_server.h"
#include "support/main_loop.h"

namespace hv::shell::gtk {
namespace {

using test::run_main_loop_until;
using WebWindowTest = test::WebWindowFixture;

// Four threads send 50 scripts each. How the threads mix is left open; what must hold is that each
// thread's own numbers arrive in ascending order.
TEST_F(WebWindowTest, ScriptsFromManyThreadsRunInTheOrderEachThreadSentThem) {
  auto window = open("lumo://localhost/index.html");
  // evaluate gives the value as JSON, which is why a string comes back with its quotes.
  ASSERT_EQ(evaluate(*window, "document.title"), "\"harbovane\"");
  constexpr int kThreads = 4;
  constexpr int kScripts = 50;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    // `thread` is captured by value because the loop changes it while the threads run. The window
    // can be captured by reference, as the threads are joined before it goes.
    threads.emplace_back([&window, thread] {
      for (int index = 0; index < kScripts; ++index) {
        const std::string key = std::to_string(thread);
        // The script creates the object and the thread's list when they are missing, so it does
        // not matter which thread comes first. A failed ASSERT_TRUE leaves just this lambda, so
        // that thread stops sending.
        ASSERT_TRUE(window->evaluate_script("window.seen = window.seen || {}; window.seen[" + key +
                                            "] = (window.seen[" + key + "] || []).concat(" +
                                            std::to_string(index) + ");"));
      }
    });
  }
  // This blocks the thread that runs the main loop. Sending a script therefore must not wait for
  // the page to run it, or the join would hang.
  for (auto& thread : threads) thread.join();
  std::string expected_one = "[";
  // Gives the list as JSON without spaces, "[0,1,2" and so on up to "49]", with no comma before
  // the first number.
  for (int index = 0; index < kScripts; ++index) expected_one += (index ? "," : "") + std::to_string(index);
  expected_one += "]";
  std::string expected = "{";
  for (int thread = 0; thread < kThreads; ++thread) {
    // JavaScript lists integer-like keys in ascending order whatever the order of insertion, so
    // the expected text can run from "0" to "3" even if another thread's script ran first.
    expected += (thread ? ",\"" : "\"") + std::to_string(thread) + "\":" + expected_one;
  }
  expected += "}";
  // Posted after every thread's scripts, so it runs after them.
  ASSERT_TRUE(window->evaluate_script("window.done = true;"));
  // The flag is set after the others' scripts, so once it reads true the lists are complete and
  // can be compared at once.
  ASSERT_TRUE(run_main_loop_until([&] { return evaluate(*window, "window.done === true") == "true"; }));
  EXPECT_EQ(evaluate(*window, "window.seen"), expected);
}

TEST_F(WebWindowTest, InitializationScriptsRunInOrderBeforeThePageInEveryFrame) {
  // Each document records the order in which the scripts ran, then its own
  // script; the frame hands its record to the top document.
  const std::vector<std::string> scripts = {"window.ran = ['first'];", "window.ran.push('second');"};
  // Each document has a `window.ran` of its own, so the frame's record shows what ran in the
  // frame. join() turns it into "first,second,page".
  const std::string frame =
      "<script>window.ran.push('page'); parent.postMessage(window.ran.join(), '*');</script>";
  // Escapes everything but unreserved characters, so the frame's markup has no quote left that
  // could end the src attribute it is put into.
  char* escaped_frame = g_uri_escape_string(frame.c_str(), nullptr, FALSE);
  const std::string top =
      "<script>window.ran.push('page'); window.frameRan = null;"
      "addEventListener('message', (event) => { window.frameRan = event.data; });</script>"
      "<iframe src=\"data:text/html," +
      std::string(escaped_frame) + "\"></iframe>";
  // The text has been copied into `top`, so the C string can be released.
  g_free(escaped_frame);
  // The frame's address is now escaped a second time: its "%3C" becomes "%253C". Decoding the
  // outer address brings back "%3C", which is left for the frame's own address to decode.
  char* escaped_top = g_uri_escape_string(top.c_str(), nullptr, FALSE);
  auto window = open(std::string("data:text/html,") + escaped_top, 640, 480, scripts);
  g_free(escaped_top);
  EXPECT_EQ(evaluate(*window, "window.ran"), R"(["first","second","page"])");
  // The frame loads on its own and its message arrives later than the top page, so the value stays
  // null for a while.
  ASSERT_TRUE(run_main_loop_until([&] { return evaluate(*window, "window.frameRan") != "null"; }));
  EXPECT_EQ(evaluate(*window, "window.frameRan"), R"("first,second,page")");
}

TEST_F(WebWindowTest, AScriptThePageCannotRunIsReportedAndNeverReachesThePagesErrorHandler) {
  auto window = open("lumo://localhost/index.html");
  // Counts the errors that reach the page, to be compared with those reported to the caller.
  ASSERT_TRUE(window->evaluate_script("window.errors = 0; window.onerror = () => { window.errors += 1; };"));
  int failed = 0;
  ASSERT_TRUE(window->evaluate_script_or("lumoToast(\"Start downloading~\");", [&failed] { ++failed; }));
  // Adds 10 where the first script adds 1, so the sum tells which callback ran: 1 for the first
  // alone, 10 for this one alone, 11 for both.
  ASSERT_TRUE(window->evaluate_script_or("window.ran = true;", [&failed] { failed += 10; }));
  // Both conditions are needed: the second script has run, and the first one's failure has been
  // reported. Either may come first.
  ASSERT_TRUE(
      run_main_loop_until([&] { return evaluate(*window, "window.ran === true") == "true" && failed > 0; }));
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(evaluate(*window, "window.errors"), "0");
}

TEST_F(WebWindowTest, AGoneWindowRefusesScriptsAndRequests) {
  auto window = open("lumo://localhost/index.html");
  // The window object stays alive through the shared handle while its widgets are gone. Calls made
  // after this point have to give a null or failed result and not touch them.
  window->close();
  EXPECT_EQ(window->web_view(), nullptr);
  EXPECT_FALSE(window->evaluate_script("1;"));
  EXPECT_FALSE(window->show());
  EXPECT_FALSE(window->inner_size());
}

TEST_F(WebWindowTest, SizeAndMonitorsInPhysicalPixels) {
  auto window = open("lumo://localhost/index.html", 640, 480);
  // The size is asked for once the window is mapped, since before that it need not have its final
  // size.
  ASSERT_TRUE(run_main_loop_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->gtk_window())); }));
  auto size = window->inner_size();
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 640u);
  EXPECT_EQ(size->height, 480u);
  auto monitors = window->available_monitors();
  ASSERT_TRUE(monitors);
  // The test needs a display with a single monitor of 1280 by 1024 and scale 1. At that scale
  // physical and logical pixels are equal, so 640 by 480 comes back unchanged.
  ASSERT_EQ(monitors->size(), 1u);
  EXPECT_EQ(monitors->front().size.width, 1280u);
  EXPECT_EQ(monitors->front().size.height, 1024u);
  EXPECT_EQ(monitors->front().scale_factor, 1.0);
  auto current = window->current_monitor();
  // There are two layers here: the query can fail, and a successful one can still find no monitor.
  // Both are checked before the double dereference.
  ASSERT_TRUE(current && current->has_value());
  EXPECT_EQ((*current)->size.width, 1280u);
}

TEST_F(WebWindowTest, ContentOriginServesEmbeddedFilesWithTheirTypes) {
  auto window = open("lumo://localhost/");
  // The root is answered with a page without a redirect, so the address keeps its bare slash.
  EXPECT_EQ(evaluate(*window, "location.href"), "\"lumo://localhost/\"");
  EXPECT_EQ(evaluate(*window, "getComputedStyle(document.body).backgroundColor"), "\"rgb(244, 239, 230)\"");
  // A custom scheme counts as a secure context only if it is registered as one, and web features
  // limited to such contexts depend on it.
  EXPECT_EQ(evaluate(*window, "window.isSecureContext"), "true");
  // The rejection branch stores the error's text, so a missing file that broke the request would
  // show up as a string. Expecting 404 means the page gets a proper response with a status.
  ASSERT_TRUE(window->evaluate_script(
      "fetch('/no-such-file.js').then(r => window.missing = r.status, e => window.missing = String(e));"
      "fetch('/style.css').then(r => window.css = r.headers.get('Content-Type'));"));
  ASSERT_TRUE(
      run_main_loop_until([&] { return evaluate(*window, "window.missing && window.css ? 1 : 0") == "1"; }));
  EXPECT_EQ(evaluate(*window, "[window.missing, window.css]"), "[404,\"text/css; charset=utf-8\"]");
}

// Escapes are decoded before the path is checked, so "%2E%2E" is refused like ".." and "%00" as a
// zero byte. Empty segments are refused too. A path that is empty or ends in a slash gets
// "index.html" appended.
TEST(ContentScheme, RequestPathsMapToEmbeddedNames) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/", "index.html"},           {"", "index.html"},          {"/style.css", "style.css"},
      {"/docs/", "docs/index.html"}, {"/a%20b.html", "a b.html"}, {"/../secret", std::nullopt},
      {"/a/%2E%2E/b", std::nullopt}, {"/a//b", std::nullopt},     {"/x%00y", std::nullopt},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(content_file_name(path), name) << path;
}

// Absolute addresses pass unchanged, and the others resolve like links on a page at the origin's
// root. "../up.html" cannot climb above the root, while "//otherhost/x" keeps the scheme and takes
// another host.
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
  // The bracket opens an IPv6 address that is never closed, so the address cannot be parsed and an
  // error comes back.
  EXPECT_FALSE(resolve_content_address("http://[broken/"));
}

// Unknown extensions fall back to the general binary type. So does plain "html", because without a
// dot it is a name and not an extension.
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

// The widgets of the transfer panel's rows, by name, as the user sees them.
struct ShownRow {
  std::string name;
  std::string progress;
  // Borrowed from the panel, so it is valid while the row exists and must not be used after the
  // transfer has ended.
  GtkWidget* cancel = nullptr;
};

// Reads the panel's current widgets on each call, so waiting loops can poll it. A hidden panel
// counts as having no rows, whatever it contains.
std::vector<ShownRow> shown_rows(WebWindow& window) {
  std::vector<ShownRow> rows;
  GtkWidget* panel = window.transfer_panel()->widget();
  if (!gtk_widget_get_visible(panel)) return rows;
  // GTK hands over the list but not the widgets in it, so just the list is freed below.
  GList* boxes = gtk_container_get_children(GTK_CONTAINER(panel));
  for (GList* box = boxes; box; box = box->next) {
    // The panel also holds children that are not rows, such as the label more_text reads.
    if (!GTK_IS_BOX(box->data)) continue;
    ShownRow row;
    GList* parts = gtk_container_get_children(GTK_CONTAINER(box->data));
    for (GList* part = parts; part; part = part->next) {
      auto* widget = GTK_WIDGET(part->data);
      // Rows are recognised by these widget names, so renaming them in the panel leaves the fields
      // here empty.
      const std::string name = gtk_widget_get_name(widget);
      if (name == "transfer-name") row.name = gtk_label_get_text(GTK_LABEL(widget));
      if (name == "transfer-progress") row.progress = gtk_progress_bar_get_text(GTK_PROGRESS_BAR(widget));
      if (name == "transfer-cancel") row.cancel = widget;
    }
    g_list_free(parts);
    rows.push_back(row);
  }
  g_list_free(boxes);
  return rows;
}

// What the panel says of the transfers it does not list, when anything.
std::string more_text(WebWindow& window) {
  // Looks at the panel's direct children only, so the labels inside the rows' boxes are not
  // mistaken for the summary. A hidden label counts as no text.
  std::string text;
  GList* parts = gtk_container_get_children(GTK_CONTAINER(window.transfer_panel()->widget()));
  for (GList* part = parts; part; part = part->next) {
    if (GTK_IS_LABEL(part->data) && gtk_widget_get_visible(GTK_WIDGET(part->data)))
      text = gtk_label_get_text(GTK_LABEL(part->data));
  }
  g_list_free(parts);
  return text;
}

// Runs the main loop for `time`, whatever happens.
void run_main_loop_for(std::chrono::milliseconds time) {
  // The steady clock keeps the wait right when the system time is changed.
  const auto end = std::chrono::steady_clock::now() + time;
  run_main_loop_until([&] { return std::chrono::steady_clock::now() >= end; });
}

TEST_F(WebWindowTest, TransfersAreListedOverTheViewAfterASecondUntilTheyEnd) {
  auto window = open("lumo://localhost/index.html");
  int cancelled = 0;
  // The returned indicator stands for the transfer: it is listed while the indicator lives, and
  // destroying it reports the end.
  auto sized = window->show_transfer("report.pdf", [&] { ++cancelled; });
  sized->progress(250, 1000);
  // The indicator is a temporary, so this transfer starts, progresses and ends before the main
  // loop runs again, and must not show up later. Using another thread shows that these calls are
  // not bound to the main one.
  std::thread([&] { window->show_transfer("quick.txt", [] {})->progress(1, 2); }).join();
  auto unsized = window->show_transfer("export.csv", [] {});
  // With no total there is no percentage, so the row shows the amount in decimal megabytes:
  // 3,100,000 bytes become "3.1 MB". The sized transfer has 250 of 1000 and shows "25 %".
  unsized->progress(3'100'000, std::nullopt);

  run_main_loop_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(shown_rows(*window).empty()) << "listed before a second passed";
  ASSERT_TRUE(run_main_loop_until([&] { return shown_rows(*window).size() == 2; }));
  auto rows = shown_rows(*window);
  EXPECT_EQ(rows[0].name, "report.pdf");
  EXPECT_EQ(rows[0].progress, "25 %");
  EXPECT_EQ(rows[1].name, "export.csv");
  EXPECT_EQ(rows[1].progress, "3.1 MB");

  // The row is still there for the second click because `sized` is still held. The callback must
  // run once all the same.
  gtk_button_clicked(GTK_BUTTON(rows[0].cancel));
  gtk_button_clicked(GTK_BUTTON(rows[0].cancel));
  EXPECT_EQ(cancelled, 1);
  sized.reset();
  ASSERT_TRUE(run_main_loop_until([&] { return shown_rows(*window).size() == 1; }));
  EXPECT_EQ(shown_rows(*window)[0].name, "export.csv");
  unsized.reset();
  ASSERT_TRUE(run_main_loop_until([&] { return shown_rows(*window).empty(); }));
}

TEST_F(WebWindowTest, ManyTransfersListAFewAndCountTheOthers) {
  auto window = open("lumo://localhost/index.html");
  std::vector<std::unique_ptr<TransferIndicator>> transfers;
  for (int i = 0; i < 12; ++i) transfers.push_back(window->show_transfer("file-" + std::to_string(i), [] {}));
  // Twelve transfers fill the five rows and leave 12 - 5 = 7 for the summary line.
  ASSERT_TRUE(run_main_loop_until([&] { return shown_rows(*window).size() == 5; }));
  EXPECT_EQ(shown_rows(*window)[0].name, "file-0");
  EXPECT_EQ(more_text(*window), "and 7 more");
  // Rows that end make room for the next ones.
  transfers.erase(transfers.begin(), transfers.begin() + 3);
  // The first three are gone, so nine remain: five listed from "file-3" on, and 9 - 5 = 4 counted.
  ASSERT_TRUE(run_main_loop_until([&] { return more_text(*window) == "and 4 more"; })) << more_text(*window);
  EXPECT_EQ(shown_rows(*window).size(), 5u);
  EXPECT_EQ(shown_rows(*window)[0].name, "file-3");
  // Leaves exactly five, which all have a row, so the summary has to disappear instead of counting
  // zero.
  transfers.erase(transfers.begin() + 5, transfers.end());
  ASSERT_TRUE(run_main_loop_until([&] { return more_text(*window).empty(); }));
  EXPECT_EQ(shown_rows(*window).size(), 5u);
}

TEST_F(WebWindowTest, TheSiteSessionIsTheViewsUserAgentAndTheCookiesTheSitesRequestsMayCarry) {
  test::HttpServer server;
  server.route("/page", test::Response{.body = "<!doctype html><p>the site"});
  auto window = open(server.url("/page"));
  // (name, domain, SameSite, Secure): the page's own site (127.0.0.1) keeps
  // all of its cookies; another site (localhost) only those marked None and
  // Secure, as a browser's cross-site request would carry.
  struct Case {
    // One cookie to store, and in `carried` whether the session is expected to contain it.
    const char* name;
    const char* domain;
    SoupSameSitePolicy policy;
    bool secure;
    bool carried;
  };
  const Case cases[] = {
      {"own_strict", "127.0.0.1", SOUP_SAME_SITE_POLICY_STRICT, false, true},
      {"own_lax", "127.0.0.1", SOUP_SAME_SITE_POLICY_LAX, false, true},
      {"other_strict", "localhost", SOUP_SAME_SITE_POLICY_STRICT, true, false},
      {"other_lax", "localhost", SOUP_SAME_SITE_POLICY_LAX, true, false},
      {"other_none", "localhost", SOUP_SAME_SITE_POLICY_NONE, true, true},
      {"other_none_insecure", "localhost", SOUP_SAME_SITE_POLICY_NONE, false, false},
  };
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context_.get());
  for (const auto& c : cases) {
    // The path "/files" is not that of the open page, so cookies must be picked for the whole site
    // and not for the page's address. The age of -1 makes it a session cookie, which is why
    // `expires` is 0 further down.
    SoupCookie* cookie = soup_cookie_new(c.name, "v", c.domain, "/files", -1);
    soup_cookie_set_same_site_policy(cookie, c.policy);
    soup_cookie_set_secure(cookie, c.secure);
    bool added = false;
    // Storing is asynchronous and the callback writes to the local `added`, so each round waits
    // for it before the variable goes out of scope. A cookie that was refused leaves it false and
    // fails the wait.
    webkit_cookie_manager_add_cookie(
        cookies, cookie, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer done) {
          *static_cast<bool*>(done) =
              webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        },
        &added);
    soup_cookie_free(cookie);
    ASSERT_TRUE(run_main_loop_until([&] { return added; })) << c.name;
  }
  // Changed after the page was loaded, so the session has to read the view's present setting and
  // not one remembered from the start.
  webkit_settings_set_user_agent(webkit_web_view_get_settings(window->web_view()), "Harbovane-Test/2.0");

  std::optional<Result<SiteSession>> read;
  // Asked from another thread while this one is blocked in join, so the request has to return
  // without waiting for the main loop. `read` outlives that thread and can be filled later.
  std::thread([&] {
    window->site_session([&](Result<SiteSession> session) { read = std::move(session); });
  }).join();
  ASSERT_TRUE(run_main_loop_until([&] { return read.has_value(); }));
  ASSERT_TRUE(*read) << read->error().message;
  EXPECT_EQ((*read)->user_agent, "Harbovane-Test/2.0");
  std::vector<std::string> got;
  for (const Cookie& cookie : (*read)->cookies) {
    got.push_back(cookie.name + "=" + cookie.value + " " + cookie.domain + cookie.path);
    EXPECT_EQ(cookie.expires, 0);
  }
  // The order of cookies is not part of what is promised, so both lists are sorted before they are
  // compared.
  std::ranges::sort(got);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    if (c.carried) expected.push_back(std::string(c.name) + "=v " + c.domain + "/files");
  }
  std::ranges::sort(expected);
  EXPECT_EQ(got, expected);
}

TEST_F(WebWindowTest, ACookieAnotherSiteSetWithoutSameSiteStaysHomeAsLax) {
  test::HttpServer server;
  // Set by the other site (localhost) as servers send them, over http: the
  // Secure one is refused, and none of the others may travel with the site's
  // requests (those that name no SameSite count as Lax).
  server.route("/set", test::Response{.body = "<!doctype html><p>another site",
                                      .headers = {{"Set-Cookie", "plain=1; Path=/"},
                                                  {"Set-Cookie", "hidden=1; Path=/; HttpOnly"},
                                                  {"Set-Cookie", "lax=1; Path=/; SameSite=Lax"},
                                                  {"Set-Cookie", "insecure=1; Path=/; SameSite=None"},
                                                  {"Set-Cookie", "none=1; Path=/; SameSite=None; Secure"}}});
  server.route("/page", test::Response{.body = "<!doctype html><p>the site"});
  std::string other = server.url("/set");
  // Replaces the nine characters of the address and leaves the port, so the same server is reached
  // under a second host name, which counts as another site.
  other.replace(other.find("127.0.0.1"), 9, "localhost");
  auto other_window = open(other);
  std::optional<Result<SiteSession>> read;
  auto read_session = [&](WebWindow& window) {
    // Clears the previous answer, or the wait below would end at once with the old session.
    read.reset();
    std::thread([&] {
      window.site_session([&](Result<SiteSession> session) { read = std::move(session); });
    }).join();
    EXPECT_TRUE(run_main_loop_until([&] { return read.has_value(); }));
    std::vector<std::string> names;
    if (read && *read) {
      for (const Cookie& cookie : (*read)->cookies) names.push_back(cookie.name);
    }
    std::ranges::sort(names);
    return names;
  };
  // Shows that four cookies were really stored and that "none" was refused; without this, the
  // empty list at the end would prove nothing. "hidden" is among them although page scripts cannot
  // read an HttpOnly cookie.
  ASSERT_EQ(read_session(*other_window), (std::vector<std::string>{"hidden", "insecure", "lax", "plain"}));
  // Cleared so that the first window's finished load is not taken for the second one's.
  load_finished_ = false;
  auto site_window = open(server.url("/page"));
  // The same cookies are still in the shared context, but the page now belongs to 127.0.0.1. Even
  // "insecure" stays out, since SameSite=None counts only together with Secure.
  EXPECT_EQ(read_session(*site_window), std::vector<std::string>{});
}

}  // namespace
}  // namespace hv::shell::gtk
