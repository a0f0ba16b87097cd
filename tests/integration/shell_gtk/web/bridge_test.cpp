// The page bridge in a real web view: which documents get it, and what its
// operations reach on the native side.

#include "shell_gtk/web/bridge.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/web/content_scheme.h"
#include "support/main_loop.h"

namespace hv::shell::gtk {
namespace {

// Serves fixed pages on 127.0.0.1, reachable as localhost (the allowed host)
// and as 127.0.0.1 (another host).
class PageServer {
 public:
  PageServer() : server_(soup_server_new(nullptr, nullptr)) {
    // The null path makes serve the handler for requests to any path, so unknown ones end in its
    // 404 branch. The server keeps the raw this pointer, so a PageServer must stay at one address
    // while it listens.
    soup_server_add_handler(server_.get(), nullptr, &PageServer::serve, this, nullptr);
    g_autoptr(GError) error = nullptr;
    // Port 0 lets the system pick a free port, so the fixture's two servers can listen side by
    // side and differ in origin by port alone.
    if (!soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      ADD_FAILURE() << error->message;
      // ADD_FAILURE marks the test failed without ending it, and port_ stays 0.
      return;
    }
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the URIs in it, so the port is read out before they are
    // freed together.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }

  // A page, optionally served with a Content-Security-Policy header.
  void add(std::string path, std::string html, std::string policy = {}) {
    // Adding a path a second time replaces its page.
    pages_[std::move(path)] = Page{std::move(html), std::move(policy)};
  }
  std::string url(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  // Runs from the main loop, so a page is served while a test is spinning it, and pages_ needs no
  // lock.
  static void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
    const auto& pages = static_cast<PageServer*>(self)->pages_;
    const auto page = pages.find(path);
    if (page == pages.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    const auto& [html, policy] = page->second;
    // An empty policy leaves the header out altogether instead of sending it with no value.
    if (!policy.empty()) {
      soup_message_headers_append(soup_server_message_get_response_headers(message),
                                  "Content-Security-Policy", policy.c_str());
    }
    // The body is copied into the message, so sending it does not depend on the entry in pages_
    // staying unchanged.
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, html.data(), html.size());
  }

  struct Page {
    std::string html;
    std::string policy;
  };

  GObjectPtr<SoupServer> server_;
  std::map<std::string, Page> pages_;
  int port_ = 0;
};

// The rule names a host but no port, so pages of server_ and of other_port_ both get the bridge
// when loaded through localhost. Its window label has to match the "lumo" the fixture passes to
// PageBridge.
const std::vector<RemoteAccessRule> kRules = {
    {.scheme = "http", .domain = "localhost", .windows = {"lumo"}, .enable_page_bridge = true},
};

// A context whose web processes load the program's web process extension
// from the build, as the program's do, or none.
GObjectPtr<WebKitWebContext> new_context(bool extension) {
  // The directory is set before any view uses the context, because a web process looks for its
  // extensions when it starts.
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_ephemeral());
  if (extension) webkit_web_context_set_web_extensions_directory(context.get(), HARBOVANE_WEB_EXTENSIONS_DIR);
  return context;
}

class BridgeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  // Members are built in the order they are declared, not in the order listed here. The bridge is
  // attached to the content manager before the view exists, so the first document loaded already
  // finds it in place. The view is created with a floating reference, which is sunk so that view_
  // owns it.
  explicit BridgeTest(bool extension = true)
      : context_(new_context(extension)),
        manager_(webkit_user_content_manager_new()),
        bridge_(manager_.get(), "lumo", kRules, handlers()),
        view_(WEBKIT_WEB_VIEW(
            g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                           "user-content-manager", manager_.get(), nullptr)))) {
    // An offscreen window lets the view be realized and shown without putting anything on the
    // display.
    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
    gtk_widget_show_all(window_);
  }

  // The toplevel is destroyed before the members go. view_ holds its own reference, so the view
  // object outlives its window until that member is released.
  ~BridgeTest() override { gtk_widget_destroy(window_); }

  // Handlers that note each call, and the page each call or drag says it came from.
  BridgeHandlers handlers() {
    // The handlers capture the fixture, so two bridges built from them write to the same lists.
    // That is how a test with a second bridge sees its calls in calls_.
    return BridgeHandlers{
        .command =
            [this](std::optional<std::uint64_t> from, CommandCall call) {
              froms_.push_back(from);
              // Storing the call keeps its reply open: the page's promise stays pending until a
              // test replies or drops the entry.
              calls_.push_back(std::move(call));
            },
        .start_dragging =
            [this](std::optional<std::uint64_t> from) {
              // A drag is noted in froms_ but not in calls_, so the same index in the two lists
              // need not mean the same request.
              froms_.push_back(from);
              // The drag is refused every time, which gives the tests a fixed error text to look
              // for in the page's rejection.
              return Result<void>(Error{"no button is held"});
            },
        .is_fullscreen = [this](std::optional<std::uint64_t>) { return Result<bool>(fullscreen_); },
        .set_fullscreen =
            [this](std::optional<std::uint64_t>, bool fullscreen) {
              fullscreen_ = fullscreen;
              return Result<void>();
            },
        .user_action = [](std::optional<std::uint64_t>, const std::string&) { return true; },
    };
  }

  void load(const std::string& url) {
    bool finished = false;
    // The handler is connected before the load starts, so its end cannot be missed.
    const auto id = g_signal_connect(view_.get(), "load-changed",
                                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                                       // WebKit also reports a failed load as finished, so
                                       // returning from load() does not prove that the page
                                       // arrived.
                                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                                     }),
                                     &finished);
    webkit_web_view_load_uri(view_.get(), url.c_str());
    spin_until([&] { return finished; });
    // The handler writes to a local variable, so it has to go before this function returns;
    // otherwise the next load would write through a dead pointer.
    g_signal_handler_disconnect(view_.get(), id);
  }

  // Runs an async function body in the page's main frame and returns its
  // result as JSON, or "error: <message>" when it throws.
  std::string run(const std::string& body) {
    struct Outcome {
      bool done = false;
      std::string text;
    } outcome;
    // The body is run as an async function, so it may await, and the callback comes once the
    // returned promise settles. The null world name selects the page's own script world, where
    // window.lumoBridge is what page scripts see. The length -1 means the text ends at its NUL.
    webkit_web_view_call_async_javascript_function(
        view_.get(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          auto& out = *static_cast<Outcome*>(data);
          g_autoptr(GError) error = nullptr;
          GObjectPtr<JSCValue> value(
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
          if (value) {
            GMallocPtr<char> json(jsc_value_to_json(value.get(), 0));
            // An undefined result has no JSON form and gives a null string. Other results keep
            // their JSON spelling: 0 becomes 0, while a string comes back with its quotes.
            out.text = json ? json.get() : "undefined";
          } else {
            out.text = std::string("error: ") + error->message;
          }
          out.done = true;
        },
        &outcome);
    // The callback writes into outcome on this stack frame, so the loop is run here until it has
    // done so.
    spin_until([&] { return outcome.done; });
    return outcome.text;
  }

  template <class Done>
  void spin_until(Done done) {
    // ASSERT_TRUE needs a function returning void and leaves just this one: after a timeout the
    // test is marked failed, but the caller carries on.
    ASSERT_TRUE(test::run_main_loop_until(done)) << "the web view did not answer";
  }

  PageServer server_;
  PageServer other_port_;  // the same host, another origin
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> manager_;
  // This list, froms_ and fullscreen_ are declared ahead of bridge_, so they exist before its
  // handlers can run and are destroyed after it.
  std::vector<CommandCall> calls_;
  std::vector<std::optional<std::uint64_t>> froms_;  // the page each call or drag said it came from
  bool fullscreen_ = false;
  PageBridge bridge_;
  GObjectPtr<WebKitWebView> view_;
  GtkWidget* window_ = nullptr;
};

TEST_F(BridgeTest, AllowedHostGetsAFrozenBridgeWhoseInvokeReachesTheCommandHandler) {
  server_.add("/", "<p>site</p>");
  load(server_.url("localhost", "/"));

  // Deleting a property that cannot be removed yields false outside strict mode instead of
  // throwing. The keys are sorted so that the check does not depend on the order they were defined
  // in.
  EXPECT_EQ(run("return [typeof window.lumoBridge, Object.isFrozen(window.lumoBridge), "
                "delete window.lumoBridge, Object.keys(window.lumoBridge).sort().join()]"),
            R"(["object",true,false,"invoke,isFullscreen,openOutside,setFullscreen,startDragging"])");

  // The promise is parked on window and the script returns 0 at once. Awaiting it here would block
  // run(), since the reply is sent by this test further down.
  EXPECT_EQ(run("window.pending = window.lumoBridge.invoke('download_file', "
                "{params: {url: 'http://localhost/a.pdf', filename: 'a.pdf'}, extra: [1, 2]}); return 0"),
            "0");
  spin_until([&] { return calls_.size() == 1; });
  EXPECT_EQ(calls_[0].name, "download_file");
  // The arguments reach the handler as JSON text, with nested values intact and the keys in the
  // order the page wrote them.
  EXPECT_EQ(calls_[0].args,
            R"({"params":{"url":"http://localhost/a.pdf","filename":"a.pdf"},"extra":[1,2]})");
  // A reply without an error text resolves the promise, and the page sees null.
  calls_[0].reply(std::nullopt);
  EXPECT_EQ(run("return await window.pending"), "null");

  EXPECT_EQ(
      run("window.pending = window.lumoBridge.invoke('Download_File', {}).catch((e) => 'rejected: ' + e);"
          "return 0"),
      "0");
  spin_until([&] { return calls_.size() == 2; });
  // A reply with a text rejects the promise with that text, which the catch above turned into an
  // ordinary string result.
  calls_[1].reply("command Download_File not found");
  EXPECT_EQ(run("return await window.pending"), R"("rejected: command Download_File not found")");
}

// Windows a page opened share their opener's handler: a call says the page
// its document is in, as the web process extension told it before the page's
// first script, from the top, a frame of the site and a frame of another
// origin alike; page code cannot change it.
TEST_F(BridgeTest, ACallSaysThePageItsDocumentIsIn) {
  other_port_.add("/frame", "<script>window.lumoBridge.invoke('other-origin', {});</script>");
  server_.add("/frame", "<script>window.lumoBridge.startDragging().catch(() => {});</script>");
  server_.add("/",
              "<script>window.lumoBridge.invoke('early', {});</script><iframe src='/frame'></iframe>"
              "<iframe src='" +
                  other_port_.url("localhost", "/frame") + "'></iframe>");
  // Three requests follow from this load: an invoke from the top document, a drag from the frame
  // of the site, and an invoke from the frame on the other port. froms_ therefore reaches 3 while
  // calls_ holds 2, which is why the later 'late' call is awaited as the third in calls_.
  load(server_.url("localhost", "/"));
  spin_until([&] { return froms_.size() == 3; });
  const auto page = webkit_web_view_get_page_id(view_.get());
  EXPECT_EQ(froms_, (std::vector<std::optional<std::uint64_t>>(3, page)));

  // The page writes the global both bare and through window, then calls again. The call must still
  // carry the real page id, not 3.
  EXPECT_EQ(
      run("harbovanePage = 3; window.harbovanePage = 3; window.lumoBridge.invoke('late', {}); return 0"),
      "0");
  spin_until([&] { return calls_.size() == 3; });
  EXPECT_EQ(calls_.back().name, "late");
  EXPECT_EQ(froms_.back(), page);
}

// A window a page opened posts its documents' calls to its opener's handler
// (WebKitGTK runs the opener's content manager for it); each says the page of
// the opened window, also from a frame of another origin in it.
TEST_F(BridgeTest, ACallFromAFrameInAWindowThePageOpenedSaysThatWindowsPage) {
  GObjectPtr<WebKitUserContentManager> opened_manager(webkit_user_content_manager_new());
  PageBridge opened_bridge(opened_manager.get(), "lumo", kRules, handlers());
  // Carries the manager into the create handler and the new view out of it, since a C callback
  // cannot capture.
  struct Opened {
    WebKitUserContentManager* manager;
    GObjectPtr<WebKitWebView> view;
  } opened{opened_manager.get(), {}};
  g_signal_connect(
      view_.get(), "create",
      G_CALLBACK(+[](WebKitWebView* opener, WebKitNavigationAction*, gpointer data) -> GtkWidget* {
        auto& made = *static_cast<Opened*>(data);
        // The related-view property ties the new view to its opener, which WebKitGTK requires of a
        // view returned from the create signal.
        made.view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager", made.manager, nullptr))));
        return GTK_WIDGET(made.view.get());
      }),
      &opened);
  // The script below opens its window without a user gesture, which WebKit would otherwise block.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view_.get()),
                                                                TRUE);
  other_port_.add("/frame", "<script>window.lumoBridge.invoke('framed', {});</script>");
  // The opened document makes no call itself, so the first entry in calls_ can come from its
  // cross-origin frame alone.
  server_.add("/opened", "<iframe src='" + other_port_.url("localhost", "/frame") + "'></iframe>");
  server_.add("/", "<p>site</p>");
  load(server_.url("localhost", "/"));
  run("window.open('/opened', 'compose'); return 0");
  spin_until([&] { return !calls_.empty(); });
  ASSERT_TRUE(opened.view);
  EXPECT_EQ(calls_[0].name, "framed");
  EXPECT_EQ(froms_[0], webkit_web_view_get_page_id(opened.view.get()));
  EXPECT_NE(froms_[0], webkit_web_view_get_page_id(view_.get()));
  // The handler holds a pointer to the local struct, so it is disconnected before that goes out of
  // scope.
  g_signal_handlers_disconnect_by_data(view_.get(), &opened);
  if (opened.view) webkit_web_view_try_close(opened.view.get());
}

// A copy of the program without its extension tells no page: its calls are
// the bridge's own window's (no page opens a window there).
class BridgeWithoutExtensionTest : public BridgeTest {
 protected:
  BridgeWithoutExtensionTest() : BridgeTest(false) {}
};

TEST_F(BridgeWithoutExtensionTest, ACallSaysNoPage) {
  server_.add("/", "<script>window.lumoBridge.invoke('early', {});</script>");
  load(server_.url("localhost", "/"));
  spin_until([&] { return !calls_.empty(); });
  // Comparing the whole list also checks that exactly one call arrived, not just that its page is
  // empty.
  EXPECT_EQ(froms_, (std::vector<std::optional<std::uint64_t>>{std::nullopt}));
}

TEST_F(BridgeTest, ACallItsHandlerDropsIsStillAnswered) {
  server_.add("/", "<p>site</p>");
  load(server_.url("localhost", "/"));
  EXPECT_EQ(
      run("window.pending = window.lumoBridge.invoke('download_file', {}).catch((e) => 'rejected: ' + e);"
          "return 0"),
      "0");
  spin_until([&] { return calls_.size() == 1; });
  // Destroying the stored call destroys its reply unused, and that alone must reject the page's
  // promise instead of leaving it pending.
  calls_.clear();
  EXPECT_EQ(run("return await window.pending"), R"("rejected: the call ended without an answer")");
}

TEST_F(BridgeTest, WindowOperationsReachTheirHandlers) {
  server_.add("/", "<p>site</p>");
  load(server_.url("localhost", "/"));
  EXPECT_EQ(run("return await window.lumoBridge.isFullscreen()"), "false");
  // A handler result that carries no value reaches the page as null.
  EXPECT_EQ(run("return await window.lumoBridge.setFullscreen(true)"), "null");
  EXPECT_TRUE(fullscreen_);
  EXPECT_EQ(run("return await window.lumoBridge.isFullscreen()"), "true");
  EXPECT_EQ(run("return await window.lumoBridge.startDragging().catch((e) => 'rejected: ' + e)"),
            R"("rejected: no button is held")");
}

TEST_F(BridgeTest, OpenOutsideRefusesAddressesThatAreNotWellFormedWebMailOrPhone) {
  server_.add("/", "<p>site</p>");
  load(server_.url("localhost", "/"));
  // The doubled backslashes leave an escape for JavaScript to read, so the page passes a real
  // newline, tab or NUL. The last entry closes the script's quote and reopens it, making the page
  // build a body of 40000 characters: 'mailto:a@localhost?body=' + 'a'.repeat(40000) + ''.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "lumo://localhost/index.html",
                          "relative", "http:--version", "https:///no-host", "http://localhost/a\\nb",
                          "mailto:a@localhost\\r", "http://local\\thost/", "http://localhost/\\u007f",
                          "http://[::1/", "http://localhost/a\\u0000b", "http://local host/",
                          "https://exa%20mple.com/", "mailto:a@localhost?body=' + 'a'.repeat(40000) + '"}) {
    // The refusal is searched for because the result is quoted JSON with more text around it. An
    // address that was opened gives "opened", where the search finds nothing and the check fails.
    EXPECT_NE(run(std::string("return await window.lumoBridge.openOutside('") + url +
                  "').then(() => 'opened', (e) => 'rejected: ' + e)")
                  .find("rejected: refusing to open"),
              std::string::npos)
        << url;
  }
}

TEST_F(BridgeTest, OtherHostGetsNoBridgeAndCannotReachTheHandler) {
  server_.add("/", "<p>other</p>");
  load(server_.url("127.0.0.1", "/"));
  // The raw message handler is probed as well as the bridge object, since a page could post to the
  // handler directly if it were there.
  EXPECT_EQ(run("return [typeof window.lumoBridge, typeof (window.webkit && window.webkit.messageHandlers && "
                "window.webkit.messageHandlers.lumoBridge)]"),
            R"(["undefined","undefined"])");
  // The 100 ms wait keeps the main loop running, so that a request that did get through would be
  // in calls_ before the check that it is empty.
  run("window.postMessage({lumoBridgeRequest: {id: 1, operation: 'invoke', payload: {cmd: "
      "'download_file'}}}, '*');"
      "await new Promise((resolve) => setTimeout(resolve, 100)); return 0");
  EXPECT_TRUE(calls_.empty());
}

TEST_F(BridgeTest, CrossOriginFrameGetsNoBridgeAndCannotForgeRequestsToItsParent) {
  server_.add("/frame", R"(<script>
    parent.postMessage({lumoBridgeRequest: {id: 7, operation: 'invoke', payload: {cmd: 'forged', args: {}}}}, '*');
    parent.postMessage({frameSaw: typeof window.lumoBridge}, '*');
  </script>)");
  // The listener is installed by a script ahead of the iframe, so the frame's message cannot
  // arrive before anyone listens.
  server_.add("/",
              "<script>window.frameSaw = new Promise((resolve) => addEventListener('message', (e) => {"
              "if (e.data && e.data.frameSaw) resolve(e.data.frameSaw); }));</script>"
              "<iframe src='" +
                  server_.url("127.0.0.1", "/frame") + "'></iframe>");
  load(server_.url("localhost", "/"));
  // The frame posts its forged request before this report, and messages from one window to another
  // arrive in order, so the forged one has already been delivered to the parent by now.
  EXPECT_EQ(run("return await window.frameSaw"), R"("undefined")");
  // A marker call from the top document follows the frame's forged one: only
  // the marker may arrive.
  run("window.lumoBridge.invoke('marker', {}); return 0");
  spin_until([&] { return !calls_.empty(); });
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].name, "marker");
}

// A document of the allowed host that its server or its parent sandboxed has
// an opaque origin: it gets no bridge, and requests it posts reach nothing.
TEST_F(BridgeTest, SandboxedDocumentsOfTheAllowedHostGetNoBridge) {
  const std::string probe = R"(<script>
    const forged = {lumoBridgeRequest: {id: 3, operation: 'invoke', payload: {cmd: 'forged', args: '{}'}}};
    window.postMessage(forged, '*');
    window.sandboxSaw = typeof window.lumoBridge;
    if (window.lumoBridge) window.lumoBridge.invoke('forged', {});
    if (parent !== window) parent.postMessage({frameSaw: window.sandboxSaw}, '*');
  </script>)";
  // The sandbox comes from the server's header here and from the parent's iframe attribute for
  // "/frame". Both allow scripts, so the probe can run, but not same-origin, which is what makes
  // the origin opaque.
  server_.add("/sandboxed", probe, "sandbox allow-scripts");
  server_.add("/frame", probe);
  server_.add("/",
              "<script>window.frameSaw = new Promise((resolve) => addEventListener('message', (e) => {"
              "if (e.data && e.data.frameSaw) resolve(e.data.frameSaw); }));</script>"
              "<iframe sandbox='allow-scripts' src='/frame'></iframe>");

  load(server_.url("localhost", "/sandboxed"));
  // An opaque origin is written as the string "null", which tells it apart from the host's real
  // origin.
  EXPECT_EQ(run("return [self.origin, window.sandboxSaw]"), R"(["null","undefined"])");

  load(server_.url("localhost", "/"));
  EXPECT_EQ(run("return await window.frameSaw"), R"("undefined")");
  // A marker call from the top document follows the sandboxed ones: only the
  // marker may arrive.
  run("window.lumoBridge.invoke('marker', {}); return 0");
  spin_until([&] { return !calls_.empty(); });
  // Gives a forged call that is slower than the marker time to arrive before the calls are
  // counted.
  run("await new Promise((resolve) => setTimeout(resolve, 100)); return 0");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].name, "marker");
}

// The program's own content origin is a real origin, not an opaque one: its
// documents keep the bridge.
TEST_F(BridgeTest, OwnContentOriginKeepsTheBridge) {
  // The scheme has to be registered on the context before an address using it is loaded.
  register_content_scheme(context_.get());
  load("lumo://localhost/index.html");
  // kRules has no entry for the lumo scheme, so this origin gets the bridge without a remote
  // access rule.
  EXPECT_EQ(run("return [self.origin, typeof window.lumoBridge]"), R"(["lumo://localhost","object"])");
  run("window.lumoBridge.invoke('marker', {}); return 0");
  spin_until([&] { return !calls_.empty(); });
  EXPECT_EQ(calls_[0].name, "marker");
}

}  // namespace
}  // namespace hv::shell::gtk
