// The window's own scripts in real web views, with the program's web process
// extension: each message goes to the window showing the page its document
// is in, also from a window a page opened, whose documents post to their
// opener's handlers.

#include "shell_gtk/world_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell_gtk/gobject_ptr.h"
#include "shell_gtk/web/content_scheme.h"
#include "support/main_loop.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kPage = "lumo://localhost/index.html";

// A window's view with its own content manager and its own zoom script,
// which each top document of a site that keeps a zoom posts to as it starts;
// `arrived` counts what WebKit gives the manager's handler, after the script
// had it.
struct ShownWindow {
  ShownWindow(const char* name, std::vector<std::string>& heard, int& arrived, WebKitWebContext* context,
              WebKitWebView* opener = nullptr)
      : manager(webkit_user_content_manager_new()),
        script(manager.get(), "pageZoom", "page_zoom.js", "hearing the zoom",
               [name, &heard](JSCValue*) { heard.emplace_back(name); }),
        view(WEBKIT_WEB_VIEW(
            g_object_ref_sink(opener ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener,
                                                    "user-content-manager", manager.get(), nullptr)
                                     : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                    "user-content-manager", manager.get(), nullptr)))),
        window(gtk_offscreen_window_new()) {
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view.get()));
    gtk_widget_show_all(window);
    WorldScript::add_window(view.get(), manager.get());
    g_signal_connect(manager.get(), "script-message-received::pageZoom",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer count) {
                       ++*static_cast<int*>(count);
                     }),
                     &arrived);
  }
  ~ShownWindow() {
    WorldScript::remove_window(view.get());
    gtk_widget_destroy(window);
  }
  ShownWindow(const ShownWindow&) = delete;
  ShownWindow& operator=(const ShownWindow&) = delete;

  GObjectPtr<WebKitUserContentManager> manager;
  WorldScript script;
  GObjectPtr<WebKitWebView> view;
  GtkWidget* window;
};

class WorldScriptTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  WorldScriptTest() {
    webkit_web_context_set_web_extensions_directory(context_.get(), HARBOVANE_WEB_EXTENSIONS_DIR);
    register_content_scheme(context_.get());
  }

  GObjectPtr<WebKitWebContext> context_{webkit_web_context_new_ephemeral()};
  std::vector<std::string> heard_;  // the window each message reached, in order
  int arrived_ = 0;                 // the messages WebKit gave any window's handler
};

TEST_F(WorldScriptTest, AMessageGoesToTheWindowShowingItsPageAndNowhereOnceThatWindowIsGone) {
  ShownWindow opener("opener", heard_, arrived_, context_.get());
  webkit_web_view_load_uri(opener.view.get(), kPage);
  ASSERT_TRUE(test::run_main_loop_until([&] { return !webkit_web_view_is_loading(opener.view.get()); }));
  // The site keeps a zoom from now on: its documents post it as they start.
  bool kept = false;
  webkit_web_view_evaluate_javascript(
      opener.view.get(), "localStorage.setItem('htmlZoom', '110%')", -1, nullptr, nullptr, nullptr,
      +[](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; }, &kept);
  ASSERT_TRUE(test::run_main_loop_until([&] { return kept; }));
  webkit_web_view_reload(opener.view.get());
  ASSERT_TRUE(test::run_main_loop_until([&] { return heard_.size() == 1; }));

  struct Opening {
    std::vector<std::string>& heard;
    int& arrived;
    std::unique_ptr<ShownWindow> opened;
  } opening{heard_, arrived_, nullptr};
  g_signal_connect(opener.view.get(), "create",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction*, gpointer data) -> GtkWidget* {
                     auto& made = *static_cast<Opening*>(data);
                     made.opened =
                         std::make_unique<ShownWindow>("opened", made.heard, made.arrived, nullptr, view);
                     return GTK_WIDGET(made.opened->view.get());
                   }),
                   &opening);
  webkit_settings_set_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(opener.view.get()), TRUE);
  const std::string open = std::string("window.open('") + kPage + "', 'compose');";
  webkit_web_view_evaluate_javascript(opener.view.get(), open.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  ASSERT_TRUE(test::run_main_loop_until([&] { return heard_.size() == 2; }));
  EXPECT_EQ(heard_, (std::vector<std::string>{"opener", "opened"}));

  // While its window is gone, the opened page's messages reach no window:
  // not the opener, whose handler WebKit gives them.
  ASSERT_TRUE(opening.opened);
  auto& opened = *opening.opened;
  WorldScript::remove_window(opened.view.get());
  const auto before = arrived_;
  webkit_web_view_reload(opened.view.get());
  ASSERT_TRUE(test::run_main_loop_until([&] { return arrived_ > before; }));
  EXPECT_EQ(heard_, (std::vector<std::string>{"opener", "opened"}));
  g_signal_handlers_disconnect_by_data(opener.view.get(), &opening);
}

// Most sites keep no zoom: their pages post nothing as they start, so that
// the program needs no script engine of its own for them.
TEST_F(WorldScriptTest, APageOfASiteThatKeepsNoZoomPostsNothingAsItStarts) {
  ShownWindow window("window", heard_, arrived_, context_.get());
  for (int load = 0; load < 2; ++load) {
    if (load == 0) {
      webkit_web_view_load_uri(window.view.get(), kPage);
    } else {
      webkit_web_view_reload(window.view.get());
    }
    // A message posted as the document started would have come before WebKit says it loaded.
    ASSERT_TRUE(test::run_main_loop_until([&] { return !webkit_web_view_is_loading(window.view.get()); }));
  }
  EXPECT_EQ(arrived_, 0);
}

}  // namespace
}  // namespace hv::shell::gtk
