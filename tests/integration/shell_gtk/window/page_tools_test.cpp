// What the window offers around the page, driven by real X input on the
// test's display: the find bar, the context menu and its spelling
// suggestions, and the error view that replaces a page that keeps crashing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "integration/shell_gtk/window_fixture.h"
#include "shell_gtk/web/spell_checking.h"
#include "shell_gtk/window/context_menu.h"

// Last: X11 headers define names that others use.
#include <gdk/gdkx.h>

namespace hv::shell::gtk {
namespace {

using test::run_main_loop_until;

std::string data_url(const std::string& html) {
  GMallocPtr<char> escaped(g_uri_escape_string(html.c_str(), nullptr, FALSE));
  return std::string("data:text/html,") + escaped.get();
}

// One entry of a context menu: WebKit's stock action, or for the program's
// own entries the name of their action.
struct Entry {
  WebKitContextMenuAction action = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
  std::string name;
  std::string label;
};

// What a context menu held, recorded after the program's policy.
struct Seen {
  bool done = false;
  std::vector<Entry> entries;
};

gboolean record_menu_cb(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                        gpointer data) {
  auto* out = static_cast<Seen*>(data);
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    Entry recorded{webkit_context_menu_item_get_stock_action(entry), {}, {}};
    GAction* action = webkit_context_menu_item_get_gaction(entry);
    if (action && recorded.action == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM)
      recorded.name = g_action_get_name(action);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (GtkAction* gtk_action = webkit_context_menu_item_get_action(entry)) {
      if (const char* label = gtk_action_get_label(gtk_action)) recorded.label = label;
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    out->entries.push_back(recorded);
  }
  out->done = true;
  // The menu is not shown: it would hold the pointer.
  return TRUE;
}

class PageToolsTest : public test::WebWindowFixture {
 protected:
  // Sends real input with xdotool to the window, which gets the focus first.
  void xdotool(WebWindow& window, const std::string& arguments) {
    ASSERT_TRUE(run_main_loop_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.gtk_window())); }));
    const auto id = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window.gtk_window())));
    const std::string command = "xdotool windowfocus --sync " + std::to_string(id) + " " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Presses and releases the mouse button `button` on the element `selector`
  // of the page, at `x_fraction` of its width and half its height.
  void click(WebWindow& window, const std::string& selector, double x_fraction, int button) {
    const auto rect = evaluate(
        window, "(() => { const r = document.querySelector('" + selector +
                    "').getBoundingClientRect(); return [Math.round(r.left + r.width * " +
                    std::to_string(x_fraction) + "), Math.round(r.top + r.height / 2)].join(' '); })()");
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(window.web_view()), GTK_WIDGET(window.gtk_window()),
                                     std::atoi(rect.c_str() + 1),
                                     std::atoi(rect.c_str() + rect.find(' ') + 1), &x, &y);
    xdotool(
        window,
        "mousemove --window " +
            std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window.gtk_window())))) +
            " " + std::to_string(x) + " " + std::to_string(y) + " click " + std::to_string(button));
  }

  // Right-clicks the middle of the element `selector` and returns the menu
  // the page would show, after the program's policy; the menu is not shown.
  std::vector<Entry> context_menu(WebWindow& window, const std::string& selector, double x_fraction = 0.5) {
    Seen seen;
    const auto handler =
        g_signal_connect_after(window.web_view(), "context-menu", G_CALLBACK(record_menu_cb), &seen);
    click(window, selector, x_fraction, 3);
    EXPECT_TRUE(run_main_loop_until([&] { return seen.done; })) << "no context menu for " << selector;
    g_signal_handler_disconnect(window.web_view(), handler);
    return seen.entries;
  }
};

std::set<WebKitContextMenuAction> actions(const std::vector<Entry>& entries) {
  std::set<WebKitContextMenuAction> found;
  for (const auto& entry : entries) found.insert(entry.action);
  return found;
}

std::set<std::string> names(const std::vector<Entry>& entries) {
  std::set<std::string> found;
  for (const auto& entry : entries) {
    if (!entry.name.empty()) found.insert(entry.name);
  }
  return found;
}

const char* const kFindPage =
    "<p>An apple a day.</p><p>Apples and pears.</p><p>The last APPLE.</p><input id=field>"
    // The page's own key presses, modifiers left out.
    "<script>window.keys = []; addEventListener('keydown', (e) => {"
    "  if (e.key.length === 1) keys.push((e.ctrlKey ? 'ctrl+' : '') + e.key); });</script>";

TEST_F(PageToolsTest, FindBarCountsStepsAndClears) {
  auto window = open(data_url(kFindPage));
  auto& bar = window->find_bar();
  EXPECT_FALSE(bar.is_open());

  xdotool(*window, "key ctrl+f");
  ASSERT_TRUE(run_main_loop_until([&] { return bar.is_open(); }));
  xdotool(*window, "type apple");
  ASSERT_TRUE(run_main_loop_until([&] { return bar.status() == "1 of 3"; })) << bar.status();
  EXPECT_EQ(evaluate(*window, "String(getSelection())"), "\"apple\"");

  // Each key, and the number of the match it selects.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"Return", "2 of 3"}, {"Return", "3 of 3"}, {"Return", "1 of 3"},   {"shift+Return", "3 of 3"},
      {"F3", "1 of 3"},     {"F3", "2 of 3"},     {"shift+F3", "1 of 3"}, {"shift+F3", "3 of 3"},
  };
  for (const auto& [key, status] : steps) {
    xdotool(*window, "key " + key);
    EXPECT_TRUE(run_main_loop_until([&] { return bar.status() == status; }))
        << key << " gave " << bar.status() << ", not " << status;
  }
  EXPECT_EQ(evaluate(*window, "String(getSelection())"), "\"APPLE\"");

  xdotool(*window, "key BackSpace type q");
  EXPECT_TRUE(run_main_loop_until([&] { return bar.status() == "No matches"; })) << bar.status();

  xdotool(*window, "key Escape");
  ASSERT_TRUE(run_main_loop_until([&] { return !bar.is_open(); }));
  EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(window->web_view())));
  // The page has the keys again, and never saw those of the find bar: it saw
  // Ctrl+F first and left it to the window.
  ASSERT_TRUE(run_main_loop_until([&] { return evaluate(*window, "document.hasFocus()") == "true"; }));
  xdotool(*window, "key x ctrl+e");
  EXPECT_TRUE(run_main_loop_until([&] { return evaluate(*window, "keys.join()") == "\"ctrl+f,x,ctrl+e\""; }))
      << evaluate(*window, "keys.join()");

  // Opening the bar again finds the last text at once.
  xdotool(*window, "key ctrl+f");
  ASSERT_TRUE(run_main_loop_until([&] { return bar.is_open(); }));
  EXPECT_TRUE(run_main_loop_until([&] { return bar.status() == "No matches"; })) << bar.status();
  xdotool(*window, "key ctrl+a type pear");
  EXPECT_TRUE(run_main_loop_until([&] { return bar.status() == "1 of 1"; })) << bar.status();
}

TEST_F(PageToolsTest, ContextMenuOffersNothingThatOpensAnotherWindow) {
  const std::string image =
      "data:image/"
      "png;base64,"
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
  auto window =
      open(data_url("<style>a,img,textarea{display:block;margin:20px;width:200px;height:40px}</style>"
                    "<a id=web href='http://127.0.0.1:9/page.html'>web link</a>"
                    "<a id=file href='file:///etc/hostname'>file link</a>"
                    "<a id=ftp href='ftp://127.0.0.1:9/x'>ftp link</a>"
                    "<a id=data href='data:text/plain,hello'>data link</a>"
                    "<img id=picture src='" +
                    image + "'><textarea id=text>some text</textarea><p id=plain>plain</p>"));
  struct Case {
    std::string selector;
    std::set<std::string> own;                  // the program's entries, exactly
    std::vector<WebKitContextMenuAction> kept;  // WebKit's entries that stay
  };
  const std::vector<Case> cases = {
      {"#web", {"open-in-browser", "save-link"}, {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      // Only what is on the web or in the page is saved as a link: never the user's own files.
      {"#file", {}, {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      {"#ftp", {}, {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      {"#data", {"save-link"}, {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      {"#picture", {"save-image"}, {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD}},
      {"#text", {}, {WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
  };
  const std::vector<WebKitContextMenuAction> never = {
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
  };
  for (const auto& test : cases) {
    const auto entries = context_menu(*window, test.selector);
    const auto found = actions(entries);
    EXPECT_EQ(names(entries), test.own) << test.selector;
    for (auto action : test.kept) EXPECT_TRUE(found.count(action)) << test.selector << " lacks " << action;
    for (auto action : never) EXPECT_FALSE(found.count(action)) << test.selector << " has " << action;
    ASSERT_FALSE(entries.empty());
    EXPECT_FALSE(entries.front().action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION &&
                 entries.front().name.empty())
        << test.selector << " begins with a separator";
  }
  for (const auto& entry : context_menu(*window, "#web")) {
    if (entry.name == "open-in-browser") {
      EXPECT_EQ(entry.label, kOpenLinkInBrowser);
    } else if (entry.name == "save-link") {
      EXPECT_EQ(entry.label, kSaveLink);
    }
  }
}

// Spell checking comes on as the application has it, when the user first
// clicks into the field, and marks the first word typed there.
TEST_F(PageToolsTest, AMisspelledWordGetsSuggestions) {
  SpellChecking spelling(context_.get());
  auto window = open(data_url(
      "<textarea id=text spellcheck=true style='font-size:32px;width:400px;height:80px'></textarea>"));
  EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context_.get()));
  click(*window, "#text", 0.5, 1);
  ASSERT_TRUE(run_main_loop_until([&] {
    return webkit_web_context_get_spell_checking_enabled(context_.get());
  })) << "no dictionary for the locale's language";
  xdotool(*window, "type --delay 30 'teh '");
  ASSERT_TRUE(run_main_loop_until([&] { return evaluate(*window, "text.value") == "\"teh \""; }));
  // The word is checked a moment after it is typed; ask until it is.
  std::vector<std::string> guesses;
  ASSERT_TRUE(run_main_loop_until([&] {
    for (const auto& entry : context_menu(*window, "#text", 0.05)) {
      if (entry.action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) guesses.push_back(entry.label);
    }
    return !guesses.empty();
  }));
  EXPECT_NE(std::find(guesses.begin(), guesses.end(), "the"), guesses.end());
}

TEST_F(PageToolsTest, TheErrorViewGivesWayToAPageBroughtBackWithAltLeft) {
  auto window = open(data_url("<p>first</p>"));
  load_finished_ = false;
  webkit_web_view_load_uri(window->web_view(), data_url("<p>second</p>").c_str());
  ASSERT_TRUE(run_main_loop_until([&] { return load_finished_; }));
  ASSERT_TRUE(window->show_error_view("The page keeps stopping."));

  load_finished_ = false;
  xdotool(*window, "key alt+Left");
  ASSERT_TRUE(run_main_loop_until([&] { return load_finished_; }));
  EXPECT_FALSE(window->error_view().shown());
  EXPECT_TRUE(gtk_widget_is_visible(GTK_WIDGET(window->web_view())));
  EXPECT_EQ(evaluate(*window, "document.body.textContent"), "\"first\"");
}

TEST_F(PageToolsTest, ErrorViewReplacesThePageUntilReloaded) {
  auto window = open(data_url("<script>window.loads = (window.loads || 0) + 1;</script><p>page</p>"));
  ASSERT_TRUE(window->show_error_view("The page keeps stopping."));
  auto& view = window->error_view();
  EXPECT_TRUE(view.shown());
  EXPECT_FALSE(gtk_widget_is_visible(GTK_WIDGET(window->web_view())));

  load_finished_ = false;
  // The Reload button has the focus.
  xdotool(*window, "key Return");
  ASSERT_TRUE(run_main_loop_until([&] { return load_finished_; }));
  EXPECT_FALSE(view.shown());
  EXPECT_TRUE(gtk_widget_is_visible(GTK_WIDGET(window->web_view())));

  ASSERT_TRUE(window->show_notice("Reloaded."));
  EXPECT_EQ(window->notice_bar().text(), "Reloaded.");
}

// A notice longer than the window is wide wraps in its bar; the window keeps its size.
TEST_F(PageToolsTest, ALongNoticeWrapsInsteadOfWideningTheWindow) {
  auto window = open(data_url("<p>page</p>"));
  const std::string notice(40, 'w');
  std::string message;
  for (int i = 0; i < 40; ++i) message += notice + " ";
  ASSERT_TRUE(window->show_notice(message));
  GtkWidget* bar = window->notice_bar().widget();
  ASSERT_TRUE(run_main_loop_until(
      [&] { return gtk_widget_get_mapped(bar) && gtk_widget_get_allocated_width(bar) > 1; }));
  // What the window asks of the desktop at least, which it would grow to.
  GtkRequisition least{};
  gtk_widget_get_preferred_size(GTK_WIDGET(window->gtk_window()), &least, nullptr);
  EXPECT_LE(least.width, 640);
  EXPECT_LE(least.height, 480);
  EXPECT_LE(gtk_widget_get_allocated_width(bar), 640);
}

}  // namespace
}  // namespace hv::shell::gtk
