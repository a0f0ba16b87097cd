// The application's lifecycle on GTK: the order in which the add-on hooks, the
// setup hook and the window-event handler run, and the ways the loop ends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/builder.h"
#include "shell_gtk/run.h"
#include "shell_gtk/web_window.h"
#include "support/http_server.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace hv::shell {
namespace {

class ApplicationTest : public testing::Test {
 protected:
  // An add-on that writes each hook into the log.
  AddOn logging_add_on() {
    // The hooks capture the fixture, so the application must not outlive it. The tests keep to
    // this by running gtk::run to its end inside the test body.
    return AddOn{
        .initialize = [this](App&) { log_.push_back("initialize"); },
        .window_created = [this](App&,
                                 Window& window) { log_.push_back("window_created " + window.label()); },
        .close_requested = [this](Window& window) { log_.push_back("close_requested " + window.label()); },
        .exit =
            [this](App& app) {
              log_.push_back("exit");
              // Records whether the window can still be found when exit runs, which is where the
              // closed and the prevented case differ.
              log_.push_back(app.find_window("lumo") ? "window alive at exit" : "no window at exit");
            },
    };
  }

  std::shared_ptr<Window> open(App& app) {
    WindowSettings settings;
    settings.label = "lumo";
    settings.url = "index.html";
    auto window = app.create_window(settings);
    // ASSERT_TRUE cannot be used in a function that returns a value. The failure is recorded here,
    // and callers check for null before they use the window.
    EXPECT_TRUE(window) << (window ? "" : window.error().message);
    return window ? window.value() : nullptr;
  }

  Context context() {
    Context context;
    context.settings.identifier = "com.lumo.test";
    // Keeps website data in memory, so one test leaves nothing for the next.
    context.ephemeral_website_data = true;
    return context;
  }

  test::TempHome home_;
  std::vector<std::string> log_;
};

TEST_F(ApplicationTest, AnUnpreventedCloseEndsTheApplicationAfterTheHooks) {
  ApplicationBuilder builder;
  builder.add_on(logging_add_on())
      .setup([this](App& app) {
        log_.push_back("setup");
        auto window = open(app);
        ASSERT_TRUE(window);
        // Closed once the loop runs, as the window manager's close button would.
        g_idle_add(
            [](gpointer native) {
              gtk_window_close(GTK_WINDOW(native));
              return G_SOURCE_REMOVE;
            },
            std::dynamic_pointer_cast<gtk::WebWindow>(window)->gtk_window());
      })
      .on_window_event([this](WindowEvent& event) {
        // Leaves prevent_close untouched, so the close goes ahead and, with the only window gone,
        // the application ends.
        if (event.kind == WindowEventKind::CloseRequested)
          log_.push_back("window event " + event.window.label());
      });
  ASSERT_TRUE(gtk::run(std::move(builder).build(), context()));
  // The window is created inside the setup hook, hence "window_created" after "setup". On closing,
  // the add-on hears of it before the handler does, and by the time of exit the window is gone.
  EXPECT_EQ(log_,
            (std::vector<std::string>{"initialize", "setup", "window_created lumo", "close_requested lumo",
                                      "window event lumo", "exit", "no window at exit"}));
}

TEST_F(ApplicationTest, APreventedCloseKeepsTheWindowUntilExitFromAnotherThread) {
  App* running = nullptr;
  // Holding the window beyond the run allows the last check to call it after the application has
  // ended.
  std::shared_ptr<Window> kept;
  std::thread quitter;
  ApplicationBuilder builder;
  builder.add_on(logging_add_on())
      .setup([&](App& app) {
        log_.push_back("setup");
        // The pointer is good only while the application runs; the handler below uses it within
        // that time.
        running = &app;
        kept = open(app);
        ASSERT_TRUE(kept);
        g_idle_add(
            [](gpointer native) {
              gtk_window_close(GTK_WINDOW(native));
              return G_SOURCE_REMOVE;
            },
            std::dynamic_pointer_cast<gtk::WebWindow>(kept)->gtk_window());
      })
      .on_window_event([&](WindowEvent& event) {
        log_.push_back("window event " + event.window.label());
        event.prevent_close = true;
        // This may run only once, because assigning to a std::thread that is still joinable ends
        // the process. The expected log confirms a single window event.
        quitter = std::thread([running] { running->exit(); });
      });
  ASSERT_TRUE(gtk::run(std::move(builder).build(), context()));
  // The loop may end before exit() has returned on the other thread. Joining waits for that, and a
  // std::thread must not be destroyed while joinable.
  quitter.join();
  EXPECT_EQ(log_,
            (std::vector<std::string>{"initialize", "setup", "window_created lumo", "close_requested lumo",
                                      "window event lumo", "exit", "window alive at exit"}));
  // The windows are closed when the application ends.
  EXPECT_FALSE(kept->evaluate_script("1;"));
}

// A page with a field of each kind the user types into, in its own document
// and in frames of its own origin and of another.
void route_editing_site(test::HttpServer& site, test::HttpServer& other) {
  const std::vector<std::pair<std::string, std::string>> html = {{"Content-Type", "text/html"}};
  // The frame's field takes the focus when its parent asks: the parent cannot reach it.
  other.route("/frame", {.body = "<textarea id=field></textarea><script>"
                                 "addEventListener('message', () => field.focus());</script>",
                         .headers = html});
  site.route("/frame", {.body = "<input id=field type=search>", .headers = html});
  site.route("/design",
             {.body = "<p>notes</p><script>document.designMode = 'on';</script>", .headers = html});
  site.route("/", {.body = "<input id=box type=checkbox><button id=press>Press</button><input id=field>"
                           "<input id=second type=email><div id=editable contenteditable>text</div>"
                           "<iframe id=same src=/frame></iframe><iframe id=design src=/design></iframe>"
                           "<iframe id=other src='" +
                           other.url("/frame") + "'></iframe>",
                   .headers = html});
}

// What a run of the application saw of spell checking and of the reports of
// documents that the user edits.
struct SpellingSeen {
  bool loaded = false;
  bool on_after_load = true;
  bool on_after_untyped = true;
  bool on_after_edit = false;
  int edit_reports = 0;
};

gboolean count_edit_reports(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  auto* message = count > 1 ? WEBKIT_USER_MESSAGE(g_value_get_object(&values[1])) : nullptr;
  if (message && g_strcmp0(webkit_user_message_get_name(message), "harbovane-edits") == 0)
    ++static_cast<SpellingSeen*>(data)->edit_reports;
  return TRUE;
}

bool spell_checking_on(gtk::WebWindow& window) {
  return webkit_web_context_get_spell_checking_enabled(webkit_web_view_get_context(window.web_view()));
}

// Lets what the page did so far reach the program and run its course: its
// reports arrive before the answer to a script sent after them.
void settle(gtk::WebWindow& window) {
  bool answered = false;
  webkit_web_view_evaluate_javascript(
      window.web_view(), "1", -1, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer done) {
        g_autoptr(JSCValue) value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        *static_cast<bool*>(done) = true;
      },
      &answered);
  EXPECT_TRUE(test::run_main_loop_until([&] { return answered; }));
  // And the idle moment at which spell checking would come on.
  const auto until = g_get_monotonic_time() + 200 * G_TIME_SPAN_MILLISECOND;
  EXPECT_TRUE(test::run_main_loop_until([&] { return g_get_monotonic_time() > until; }));
}

// The dictionary is loaded as a document of the page first focuses something
// the user types into, in whichever frame: not for a page only loaded, nor for
// the focus of a control that takes no typing. Each document reports it once.
TEST_F(ApplicationTest, SpellCheckingComesOnAsADocumentFirstFocusesAFieldTheUserTypesIn) {
  test::HttpServer site;
  test::HttpServer other;
  route_editing_site(site, other);
  struct Case {
    const char* what;
    std::string focus;  // run in the top document
  };
  const std::vector<Case> cases = {
      {"an input", "field.focus(); second.focus(); field.focus(); second.focus(); field.focus();"},
      {"a contenteditable element", "editable.focus();"},
      {"a field of a frame of the same origin", "same.contentDocument.getElementById('field').focus();"},
      {"a document in design mode", "design.contentWindow.focus();"},
      {"a field of a frame of another origin", "other.contentWindow.postMessage('focus', '*');"},
  };
  for (const auto& test : cases) {
    SpellingSeen seen;
    g_autoptr(GTypeClass) context_class = static_cast<GTypeClass*>(g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT));
    const guint signal = g_signal_lookup("user-message-received", WEBKIT_TYPE_WEB_CONTEXT);
    const gulong hook = g_signal_add_emission_hook(signal, 0, count_edit_reports, &seen, nullptr);
    ApplicationBuilder builder;
    builder.setup([&](App& app) {
      WindowSettings settings;
      settings.label = "lumo";
      settings.url = site.url("/");
      auto created = app.create_window(settings);
      ASSERT_TRUE(created) << created.error().message;
      auto window = std::dynamic_pointer_cast<gtk::WebWindow>(created.value());
      // WebKit's spell checker is one for the process: off again after the case before.
      webkit_web_context_set_spell_checking_enabled(webkit_web_view_get_context(window->web_view()), FALSE);
      [&] {
        g_signal_connect(window->web_view(), "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer loaded) {
                           if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(loaded) = true;
                         }),
                         &seen.loaded);
        ASSERT_TRUE(test::run_main_loop_until([&] { return seen.loaded; }));
        settle(*window);
        seen.on_after_load = spell_checking_on(*window);
        ASSERT_TRUE(window->evaluate_script("box.focus(); press.focus();"));
        settle(*window);
        seen.on_after_untyped = spell_checking_on(*window);
        ASSERT_TRUE(window->evaluate_script(test.focus));
        seen.on_after_edit = test::run_main_loop_until([&] { return spell_checking_on(*window); });
        settle(*window);
      }();
      app.exit();
    });
    ASSERT_TRUE(gtk::run(std::move(builder).build(), context()));
    g_signal_remove_emission_hook(signal, hook);
    EXPECT_TRUE(seen.loaded) << test.what;
    EXPECT_FALSE(seen.on_after_load) << test.what;
    EXPECT_FALSE(seen.on_after_untyped) << test.what;
    EXPECT_TRUE(seen.on_after_edit) << test.what;
    EXPECT_EQ(seen.edit_reports, 1) << test.what;
  }
}

}  // namespace
}  // namespace hv::shell
