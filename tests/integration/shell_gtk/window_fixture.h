/*
 * Gives window tests a real WebWindow on a web context with ephemeral website data, and a way to
 * ask its page for values. Opening a window and evaluating a script both start asynchronous WebKit
 * work, then run the main loop until a callback sets a flag, so test bodies can read as plain
 * sequences.
 */
#pragma once

// A real window and web view on the test's display, for the tests of the GTK
// shell's window and what it shows besides the page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell_gtk/web/web_context.h"
#include "shell_gtk/web_window.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace hv::test {

using shell::WindowSettings;
using shell::gtk::create_web_context;
using shell::gtk::GObjectPtr;
using shell::gtk::WebsiteData;
using shell::gtk::WebWindow;
using shell::gtk::WindowDescription;

class WebWindowFixture : public testing::Test {
 protected:
  // Runs before the first fixture object is constructed, so GTK is initialised by the time the
  // context_ member is created.
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  std::shared_ptr<WebWindow> open(const std::string& uri, double width = 640, double height = 480,
                                  std::vector<std::string> scripts = {}) {
    WindowSettings settings;
    settings.label = "lumo";
    settings.visible = true;
    settings.width = width;
    settings.height = height;
    settings.initialization_scripts = std::move(scripts);
    auto window = std::make_shared<WebWindow>(
        context_.get(), WindowDescription{.settings = std::move(settings),
                                          .content = uri,
                                          .handlers = {.close_requested = [](WebWindow&) { return true; }}});
    // The load goes on in the main loop, which has not run since it was asked for.
    g_signal_connect(window->web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer finished) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(finished) = true;
                     }),
                     &load_finished_);
    // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that returns a
    // value; the window is returned even when the wait fails.
    EXPECT_TRUE(run_main_loop_until([&] { return load_finished_; })) << "the page did not load";
    return window;
  }

  // The value of a script expression, as JSON text.
  std::string evaluate(WebWindow& window, const std::string& expression) {
    struct Outcome {
      bool done = false;
      std::string json;
    } outcome;
    // Stringifying keeps types apart: a string comes back with its quotes, as "\"apple\"", while a
    // boolean comes back as plain true.
    const std::string script = "JSON.stringify(" + expression + ")";
    webkit_web_view_evaluate_javascript(
        window.web_view(), script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          // There is no value when the script throws; json then stays empty, but done is still set
          // so that the wait ends.
          if (value) {
            char* text = jsc_value_to_string(value);
            out->json = text;
            g_free(text);
            g_object_unref(value);
          }
          out->done = true;
        },
        &outcome);
    EXPECT_TRUE(run_main_loop_until([&] { return outcome.done; }));
    return outcome.json;
  }

  // Declared before context_, so it is constructed first and destroyed last.
  test::TempHome home_;
  GObjectPtr<WebKitWebContext> context_ = create_web_context("com.lumo.test", WebsiteData::Ephemeral);
  // Set by the handler that open() connects and not cleared there: a test waiting for a later load
  // sets it to false before starting that load.
  bool load_finished_ = false;
};

}  // namespace hv::test
