// Camera and microphone in the real web view with WebKit's mock capture
// devices: the prompt in the window, the answer given with keys, what the
// page gets, and a question left open when its page goes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/site_permissions.h"
#include "shell_gtk/desktop/notifications.h"
#include "shell_gtk/web/web_context.h"
#include "shell_gtk/web_window.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace hv::shell::gtk {
namespace {

using test::run_main_loop_until;

// ask() and query() clear their result to null first, and wait_for() polls until it is something
// else, so a value left from an earlier question cannot pass for the new one. The track kinds are
// sorted, so both devices read "audio,video" whichever comes first. A refusal leaves the error's
// name instead.
constexpr const char* kPage = R"(<!doctype html><script>
  window.ask = (constraints) => {
    window.outcome = null;
    navigator.mediaDevices.getUserMedia(constraints).then((stream) => {
      window.outcome = stream.getTracks().map((track) => track.kind).sort().join(',');
      stream.getTracks().forEach((track) => track.stop());
    }, (error) => { window.outcome = error.name; });
  };
  window.query = (name) => {
    window.state = null;
    navigator.permissions.query({name}).then((status) => { window.state = status.state; });
  };
</script>)";

// Frees the list cells alone: the widgets they point to still belong to their container.
struct ListFree {
  void operator()(GList* list) const { g_list_free(list); }
};
using ListPtr = std::unique_ptr<GList, ListFree>;

// The program's own decisions, with every answer it gave written down.
class RecordingHandler : public PermissionHandler {
 public:
  explicit RecordingHandler(std::shared_ptr<SitePermissions> decide) : decide_(std::move(decide)) {}

  // Replaces the request's respond function with one that notes the answer and then calls the
  // original. The replacement captures this handler, so the handler must outlive every question
  // still open.
  void request(Window& window, PermissionRequest request) override {
    request.respond = [this, respond = std::move(request.respond)](bool allowed) {
      answers.push_back(allowed);
      respond(allowed);
    };
    decide_->request(window, std::move(request));
  }
  // State queries are passed through without a note, so answers holds replies to requests and
  // nothing else.
  PermissionState state(Window& window, std::string_view origin, PermissionKind kind) override {
    return decide_->state(window, origin, kind);
  }
  NotificationOrigins notification_origins() override { return decide_->notification_origins(); }

  std::vector<bool> answers;

 private:
  std::shared_ptr<SitePermissions> decide_;
};

class MediaPermissionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  MediaPermissionTest() {
    // The store lives in this test's temporary home, so what one test has the program remember
    // does not answer the next one's questions.
    handler_ = std::make_shared<RecordingHandler>(std::make_shared<SitePermissions>(
        std::vector<RemoteAccessRule>{{"http", "localhost", {"lumo"}, true}},
        site_permissions::Store::open(home_.path() / "data", [](const std::string&) {}),
        [](const std::string&) {}));
    WindowSettings settings;
    settings.label = "lumo";
    window_ = std::make_shared<WebWindow>(
        context_.get(), WindowDescription{.settings = settings,
                                          .content = "about:blank",
                                          .handlers = {.close_requested = [](WebWindow&) { return true; }},
                                          .permissions = WindowPermissions{handler_, notifications_}});
    // The blank page's load is waited out first, so its finished event is not mistaken for that of
    // kPage.
    wait_for_load();
    // Mock devices stand in for real hardware, so the tests run on a machine with no camera or
    // microphone.
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(window_->web_view()), TRUE);
    load(kPage);
    gtk_widget_show(GTK_WIDGET(window_->gtk_window()));
  }

  void load(const char* html) {
    // localhost counts as a secure origin, where media capture is offered.
    webkit_web_view_load_html(window_->web_view(), html, "http://localhost:18090/");
    // The address given above sets the page's origin without any server behind it, which is why
    // the prompts name localhost:18090.
    wait_for_load();
  }

  void wait_for_load() {
    bool finished = false;
    // Connecting after the load was asked for is early enough: the finished event is delivered by
    // the main loop, which is next run below.
    gulong handler = g_signal_connect(window_->web_view(), "load-changed",
                                      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                                        if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                                      }),
                                      &finished);
    EXPECT_TRUE(run_main_loop_until([&] { return finished; })) << "the page did not load";
    // The handler points at a local variable, so it must not survive this call.
    g_signal_handler_disconnect(window_->web_view(), handler);
  }

  // The value of a script expression as JSON text, once it is no longer null.
  std::string wait_for(const std::string& expression) {
    std::string json;
    EXPECT_TRUE(run_main_loop_until([&] {
      // The script is evaluated anew at each poll. JSON.stringify turns null into the text null,
      // the sign to keep waiting, and puts quotes round strings, so a granted state comes back as
      // "\"granted\"". After a timeout the text null itself is returned.
      json = evaluate("JSON.stringify(" + expression + ")");
      return json != "null";
    })) << expression
        << " stayed null";
    return json;
  }

  std::string evaluate(const std::string& script) {
    struct Outcome {
      bool done = false;
      std::string json;
    } outcome;
    webkit_web_view_evaluate_javascript(
        window_->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          // A script that throws gives no value, and the result stays an empty string. A value
          // that is returned is owned here, hence the unref.
          if (JSCValue* value =
                  webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
            GMallocPtr<char> text(jsc_value_to_string(value));
            out->json = text.get();
            g_object_unref(value);
          }
          out->done = true;
        },
        &outcome);
    EXPECT_TRUE(run_main_loop_until([&] { return outcome.done; }));
    return outcome.json;
  }

  // The prompt's question while it is on screen, else empty.
  std::string prompt_text() {
    // The window's single child is the column that stacks the page and its bars.
    GtkWidget* column = gtk_bin_get_child(GTK_BIN(window_->gtk_window()));
    ListPtr children(gtk_container_get_children(GTK_CONTAINER(column)));
    for (GList* child = children.get(); child; child = child->next) {
      // The first visible info bar is taken to be the prompt, so another info bar shown above it
      // would be read in its place.
      if (!GTK_IS_INFO_BAR(child->data) || !gtk_widget_get_visible(GTK_WIDGET(child->data))) continue;
      ListPtr content(gtk_container_get_children(
          GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(child->data)))));
      // The question is expected to be the first widget in the content area, and a label. Its text
      // is copied into the returned string.
      return gtk_label_get_text(GTK_LABEL(content.get()->data));
    }
    return "";
  }

  // Whether the prompt on screen takes answers yet.
  bool prompt_awake() {
    GtkWidget* column = gtk_bin_get_child(GTK_BIN(window_->gtk_window()));
    ListPtr children(gtk_container_get_children(GTK_CONTAINER(column)));
    for (GList* child = children.get(); child; child = child->next) {
      if (!GTK_IS_INFO_BAR(child->data) || !gtk_widget_get_visible(GTK_WIDGET(child->data))) continue;
      ListPtr buttons(
          gtk_container_get_children(GTK_CONTAINER(gtk_info_bar_get_action_area(GTK_INFO_BAR(child->data)))));
      // The first button speaks for the whole prompt. A prompt without buttons counts as not
      // taking answers.
      return buttons && gtk_widget_is_sensitive(GTK_WIDGET(buttons.get()->data));
    }
    return false;
  }

  // Answers the prompt with real keys once it takes them.
  void answer(const std::string& keys) {
    ASSERT_TRUE(run_main_loop_until([&] { return prompt_awake(); }));
    press(keys);
  }

  std::string wait_for_prompt() {
    std::string text;
    // The predicate stores the text it tests, so the question returned is the one that ended the
    // wait.
    EXPECT_TRUE(run_main_loop_until([&] { return !(text = prompt_text()).empty(); })) << "no prompt appeared";
    return text;
  }

  // Real key presses (XTEST) into the window, as a keyboard's.
  void press(const std::string& keys) {
    // With no window manager on the test display, presenting sets the focus.
    gtk_window_present(window_->gtk_window());
    // The keys go to whichever window has the focus, so this one has to be active before they are
    // sent.
    ASSERT_TRUE(run_main_loop_until([&] { return gtk_window_is_active(window_->gtk_window()); }));
    // The keys are separated by spaces, so "Tab Return" is two presses, 50 ms apart. The call
    // blocks until they are sent, and the window handles them when the main loop next runs.
    ASSERT_EQ(std::system(("xdotool key --delay 50 " + keys).c_str()), 0);
  }

  // Members are destroyed in reverse order, so the fixture lets go of the window before the
  // handler, notifications and context it was built with, and of the temporary home last.
  test::TempHome home_;
  GObjectPtr<WebKitWebContext> context_ = create_web_context("com.lumo.test", WebsiteData::Ephemeral);
  DesktopNotifications notifications_{"harbovane", nullptr};
  std::shared_ptr<RecordingHandler> handler_;
  std::shared_ptr<WebWindow> window_;
};

TEST_F(MediaPermissionTest, AllowingGivesTheCameraAndMicrophoneAndIsRemembered) {
  evaluate("ask({video: true, audio: true})");
  EXPECT_EQ(wait_for_prompt(), "localhost:18090 wants to use your camera and microphone");
  // The page must have neither a stream nor an error while the question is open.
  EXPECT_EQ(evaluate("JSON.stringify(window.outcome)"), "null");
  // One Tab followed by Return allows the request, while Escape, in the tests below, denies it.
  answer("Tab Return");
  EXPECT_EQ(wait_for("window.outcome"), "\"audio,video\"");
  EXPECT_EQ(prompt_text(), "");

  // A new page asks again and is answered at once from what was remembered.
  load(kPage);
  // The answer was given for camera and microphone together, yet it must also cover a request for
  // the camera alone.
  evaluate("ask({video: true})");
  EXPECT_EQ(wait_for("window.outcome"), "\"video\"");
  evaluate("query('camera')");
  EXPECT_EQ(wait_for("window.state"), "\"granted\"");
  // The second true is the remembered answer: it passes through the same respond function without
  // a prompt.
  EXPECT_EQ(handler_->answers, (std::vector<bool>{true, true}));
}

TEST_F(MediaPermissionTest, DenyingWithEscapeIsRemembered) {
  evaluate("ask({audio: true})");
  EXPECT_EQ(wait_for_prompt(), "localhost:18090 wants to use your microphone");
  answer("Escape");
  EXPECT_EQ(wait_for("window.outcome"), "\"NotAllowedError\"");
  // Nobody answers this time. Were the prompt shown again, the outcome would stay null and the
  // wait below would fail.
  evaluate("ask({audio: true})");
  EXPECT_EQ(wait_for("window.outcome"), "\"NotAllowedError\"");
  evaluate("query('microphone')");
  EXPECT_EQ(wait_for("window.state"), "\"denied\"");
  EXPECT_EQ(handler_->answers, (std::vector<bool>{false, false}));
}

TEST_F(MediaPermissionTest, AQuestionLeftOpenWhenItsPageGoesIsDeniedAndNotRemembered) {
  evaluate("ask({video: true})");
  EXPECT_EQ(wait_for_prompt(), "localhost:18090 wants to use your camera");
  load(kPage);
  EXPECT_EQ(prompt_text(), "");
  // Replacing the page must answer the open question exactly once, with a denial that no key press
  // gave.
  EXPECT_EQ(handler_->answers, std::vector<bool>{false});
  evaluate("query('camera')");
  // The state "prompt" means undecided. Had the denial been remembered, it would read "denied", as
  // it does after Escape.
  EXPECT_EQ(wait_for("window.state"), "\"prompt\"");
}

TEST_F(MediaPermissionTest, KeysTypedAsThePromptAppearsDoNotAnswerIt) {
  evaluate("ask({video: true})");
  EXPECT_EQ(wait_for_prompt(), "localhost:18090 wants to use your camera");
  const auto shown = std::chrono::steady_clock::now();
  // Calls press() directly because answer() would first wait for the prompt to wake, and these
  // keys must come before that.
  press("Tab Return");
  // Keys that took longer to type than the prompt's moment of sleep say
  // nothing here: a machine that slow cannot show the fault.
  if (std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(400))
    GTEST_SKIP() << "the keys took too long to type";
  // Running the loop until the prompt wakes also lets the window handle the early keys, so an
  // answer they wrongly gave would show in the checks that follow.
  ASSERT_TRUE(run_main_loop_until([&] { return prompt_awake(); }));
  EXPECT_EQ(prompt_text(), "localhost:18090 wants to use your camera");
  EXPECT_TRUE(handler_->answers.empty());
  // The prompt must still work after ignoring the early keys, and the single false shows that they
  // added no answer of their own.
  answer("Escape");
  EXPECT_EQ(wait_for("window.outcome"), "\"NotAllowedError\"");
  EXPECT_EQ(handler_->answers, std::vector<bool>{false});
}

TEST_F(MediaPermissionTest, KeysPressedWithinThePromptsFirstSecondDoNotAnswerIt) {
  // A page without a field, which asked the user to press Tab and Return
  // and asks for the camera just before, as a trap would.
  evaluate("ask({video: true})");
  EXPECT_EQ(wait_for_prompt(), "localhost:18090 wants to use your camera");
  const auto shown = std::chrono::steady_clock::now();
  // Runs the loop for 700 ms so that the keys land late in the first second. Keys finished at 800
  // ms count; keys finished at 960 ms make the test skip, because the prompt may have been about
  // to wake.
  ASSERT_TRUE(run_main_loop_until(
      [&] { return std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(700); }));
  press("Tab Return");
  // Keys that took longer to type than the prompt's first second say
  // nothing here: a machine that slow cannot show the fault.
  if (std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(950))
    GTEST_SKIP() << "the keys took too long to type";
  ASSERT_TRUE(run_main_loop_until([&] { return prompt_awake(); }));
  EXPECT_EQ(prompt_text(), "localhost:18090 wants to use your camera");
  EXPECT_TRUE(handler_->answers.empty());
  answer("Escape");
  EXPECT_EQ(wait_for("window.outcome"), "\"NotAllowedError\"");
  EXPECT_EQ(handler_->answers, std::vector<bool>{false});
}

TEST_F(MediaPermissionTest, ThePromptLeavesTheKeyboardInAFieldTheUserTypesIn) {
  // Typing a makes the field read 'a' and asks for the microphone. The later b makes it 'ab', so
  // the page does not ask twice.
  load(R"(<!doctype html><input id=field autofocus><script>
    field.addEventListener('input', () => {
      if (field.value === 'a') navigator.mediaDevices.getUserMedia({audio: true}).catch(() => {});
    });
  </script>)");
  press("a");
  EXPECT_EQ(wait_for_prompt(), "localhost:18090 wants to use your microphone");
  ASSERT_TRUE(run_main_loop_until([&] { return prompt_awake(); }));
  // Checked once the prompt is awake, so that waking is covered too: neither appearing nor waking
  // may take the focus from the page.
  EXPECT_EQ(gtk_window_get_focus(window_->gtk_window()), GTK_WIDGET(window_->web_view()));
  // Return is the key that could press a button, so it is sent while the prompt takes answers. It
  // must go to the field and leave the question open.
  press("b Return");
  // The expression stays null until both letters are in the field, so the wait ends when the typed
  // text has arrived.
  EXPECT_EQ(wait_for("field.value === 'ab' ? field.value : null"), "\"ab\"");
  EXPECT_EQ(prompt_text(), "localhost:18090 wants to use your microphone");
  EXPECT_TRUE(handler_->answers.empty());
}

TEST_F(MediaPermissionTest, TheColumnHasOneOrderWhicheverPartCameFirst) {
  // The find bar is opened before the prompt exists, so a column that stacked parts as they came
  // would put it above the prompt.
  window_->find_bar().open();
  evaluate("ask({video: true})");
  wait_for_prompt();
  std::vector<std::string> parts;
  ListPtr children(
      gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window_->gtk_window())))));
  // The page is looked up by the view's parent, because that container is what sits in the column,
  // not the view itself.
  GtkWidget* page = gtk_widget_get_parent(GTK_WIDGET(window_->web_view()));
  for (GList* child = children.get(); child; child = child->next) {
    auto* widget = GTK_WIDGET(child->data);
    // The parts with accessors are matched by pointer before the info bar test, so one that is
    // itself an info bar is not taken for the prompt. Whatever remains is called the find bar, so
    // an unexpected extra widget would add a second "find bar" and fail the comparison.
    parts.push_back(widget == window_->notice_bar().widget()         ? "notice"
                    : widget == window_->unresponsive_bar().widget() ? "unresponsive bar"
                    : widget == window_->error_view().widget()       ? "error view"
                    : widget == window_->transfer_panel()->widget()  ? "transfer panel"
                    : widget == page                                 ? "page"
                    : GTK_IS_INFO_BAR(widget)                        ? "prompt"
                                                                     : "find bar");
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"prompt", "find bar", "notice", "unresponsive bar", "page",
                                             "error view", "transfer panel"}));
}

}  // namespace
}  // namespace hv::shell::gtk
