// The application's lifecycle on GTK: the order in which the add-on hooks, the
// setup hook and the window-event handler run, and the ways the loop ends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/builder.h"
#include "shell_gtk/run.h"
#include "shell_gtk/web_window.h"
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

// The dictionary is loaded after the first page, not on its way.
TEST_F(ApplicationTest, SpellCheckingComesOnOnceTheFirstPageHasLoaded) {
  // The two results start with the values that fail the test, so a page that never loads cannot
  // pass. In poll and give_up, 0 means that no timer is left to remove.
  struct Watch {
    App* app = nullptr;
    WebKitWebView* view = nullptr;
    bool loaded = false;
    bool on_when_loaded = true;
    bool on_after_load = false;
    guint poll = 0;
    guint give_up = 0;
  } watch;
  ApplicationBuilder builder;
  builder.setup([&](App& app) {
    watch.app = &app;
    // Does not wait forever when it never comes on.
    watch.give_up = g_timeout_add_seconds(
        20,
        [](gpointer data) -> gboolean {
          auto* watched = static_cast<Watch*>(data);
          // Ending the run here leaves on_after_load false, so the test fails instead of hanging.
          watched->app->exit();
          // Returning G_SOURCE_REMOVE destroys the timer, so its id is cleared to keep the cleanup
          // after the run from removing it again.
          watched->give_up = 0;
          return G_SOURCE_REMOVE;
        },
        &watch);
    auto window = std::dynamic_pointer_cast<gtk::WebWindow>(open(app));
    ASSERT_TRUE(window);
    watch.view = window->web_view();
    g_signal_connect(watch.view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                       // The signal also fires for earlier stages of the load; only the final one
                       // counts.
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       auto* watched = static_cast<Watch*>(data);
                       watched->loaded = true;
                       // Takes the state at the very moment the load finishes, before the poll can
                       // see it change.
                       watched->on_when_loaded =
                           webkit_web_context_get_spell_checking_enabled(webkit_web_view_get_context(view));
                     }),
                     &watch);
    watch.poll = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* watched = static_cast<Watch*>(data);
          // Testing loaded first means that spell checking found on before the page has finished
          // does not end the poll.
          watched->on_after_load = watched->loaded && webkit_web_context_get_spell_checking_enabled(
                                                          webkit_web_view_get_context(watched->view));
          if (!watched->on_after_load) return G_SOURCE_CONTINUE;
          watched->app->exit();
          watched->poll = 0;
          return G_SOURCE_REMOVE;
        },
        &watch);
  });
  ASSERT_TRUE(gtk::run(std::move(builder).build(), context()));
  // A timer that has not removed itself is still attached to the main context and points at watch
  // on this stack, so it must go before the test returns.
  for (guint source : {watch.poll, watch.give_up}) {
    if (source != 0) g_source_remove(source);
  }
  EXPECT_FALSE(watch.on_when_loaded);
  EXPECT_TRUE(watch.on_after_load);
}

}  // namespace
}  // namespace hv::shell
