// Who may ask for what, when the user is asked, and what is remembered; driven
// with a fake window that records the prompts.

#include "app/site_permissions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_window.h"
#include "support/temp_home.h"

namespace hv {
namespace {

using shell::PermissionKind;
using shell::PermissionState;
using shell::PromptAnswer;

// Requests go in through ask, prompts collect in the fake window, and the test answers them by
// calling the stored prompt_answers. Results then appear in answers_, in the order in which the
// requests were made.
class SitePermissionsTest : public ::testing::Test {
 protected:
  // The rule covers http pages of localhost in windows named "lumo". The store opens in the test's
  // home, so calling make again within a test reads what the earlier instance saved, as a new run
  // would.
  std::shared_ptr<SitePermissions> make() {
    return std::make_shared<SitePermissions>(
        std::vector<RemoteAccessRule>{{"http", "localhost", {"lumo"}, true}},
        site_permissions::Store::open(home_.path(), [this](const std::string& m) { warnings_.push_back(m); }),
        [this](const std::string& m) { warnings_.push_back(m); });
  }

  // Sends a request; the answer lands in `answers` when it comes.
  // `acted`: whether the asking document has the user's unspent action.
  void ask(SitePermissions& permissions, const std::string& origin, std::vector<PermissionKind> kinds,
           shell::Window* window = nullptr, std::string frame_site = {}, bool acted = true) {
    // The slot must exist before the request, which may answer at once. The callback keeps an
    // index rather than a reference, because later requests grow the vector and may move its
    // elements.
    const auto index = answers_.size();
    answers_.emplace_back();
    permissions.request(window ? *window : window_,
                        shell::PermissionRequest{origin, std::move(kinds),
                                                 [this, index](bool allowed) { answers_[index] = allowed; },
                                                 std::move(frame_site),
                                                 [this, acted] {
                                                   // Counts how often the user's action is asked for,
                                                   // so a test can tell whether a request used it up.
                                                   ++actions_spent_;
                                                   return acted;
                                                 }});
  }

  // A frame of `frame_site` in a page of `origin` asks for its cookies.
  void ask_for_cookies(SitePermissions& permissions, const std::string& origin, std::string frame_site) {
    ask(permissions, origin, {PermissionKind::StorageAccess}, nullptr, std::move(frame_site));
  }

  test::TempHome home_;
  test::FakeWindow window_{"lumo"};
  // Empty while a request waits; true or false once it has been answered.
  std::vector<std::optional<bool>> answers_;
  std::vector<std::string> warnings_;
  int actions_spent_ = 0;
};

TEST_F(SitePermissionsTest, ARememberedAnswerHoldsWithoutTheUserAndANewQuestionNeedsTheUsersAction) {
  auto permissions = make();
  // Without the user's action in the asking document: no prompt, and nothing
  // is remembered.
  ask(*permissions, "http://localhost:18081", {PermissionKind::Notifications}, nullptr, {}, false);
  // The refusal is immediate, and the state below is still Prompt, so it has not been stored as a
  // denial.
  EXPECT_EQ(answers_.back(), false);
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_EQ(permissions->state(window_, "http://localhost:18081", PermissionKind::Notifications),
            PermissionState::Prompt);
  // With it, the prompt; its answer then holds whenever the page asks.
  ask(*permissions, "http://localhost:18081", {PermissionKind::Notifications});
  ASSERT_EQ(window_.questions.size(), 1u);
  window_.prompt_answers[0](PromptAnswer::Allow);
  EXPECT_EQ(answers_.back(), true);
  // Noted after the prompted request, so that the comparison below covers only the requests
  // answered from memory.
  const int spent = actions_spent_;
  // Once allowed, the page gets its permission with or without a fresh action.
  for (bool acted : {false, true}) {
    ask(*permissions, "http://localhost:18081", {PermissionKind::Notifications}, nullptr, {}, acted);
    EXPECT_EQ(answers_.back(), true);
  }
  // A remembered answer spends no action of the user's.
  EXPECT_EQ(actions_spent_, spent);
  EXPECT_EQ(window_.questions.size(), 1u);
}

TEST_F(SitePermissionsTest, PagesOfOtherHostsAreDeniedWithoutAPrompt) {
  auto permissions = make();
  test::FakeWindow other_window("other");
  struct Case {
    std::string origin;
    shell::Window* window;
  };
  const Case cases[] = {
      {"http://127.0.0.1:18082", nullptr},
      {"https://localhost", nullptr},  // not the rule's scheme
      {"http://localhost.evil.example", nullptr},
      {"null", nullptr},
      {"", nullptr},
      {"http://localhost:18081", &other_window},  // a window the rule does not name
  };
  for (const auto& c : cases) {
    ask(*permissions, c.origin, {PermissionKind::Notifications}, c.window);
    EXPECT_EQ(answers_.back(), false) << c.origin;
    // The state a page can query agrees with what a request would get: Denied, not Prompt, since
    // no question would be asked.
    EXPECT_EQ(permissions->state(c.window ? *c.window : window_, c.origin, PermissionKind::Notifications),
              PermissionState::Denied)
        << c.origin;
  }
  EXPECT_TRUE(window_.questions.empty());
  EXPECT_TRUE(other_window.questions.empty());
}

TEST_F(SitePermissionsTest, TheConfiguredHostAndTheOwnOriginAreAskedAndTheAnswerRemembered) {
  {
    // The inner scope ends this instance before the next is made, so the answers found later can
    // only come from the file.
    auto permissions = make();
    ask(*permissions, "http://localhost:18081", {PermissionKind::Notifications});
    // The rule names only http, so this origin is asked on other grounds: it is the app's own.
    ask(*permissions, "lumo://localhost", {PermissionKind::Geolocation});
    ASSERT_EQ(window_.questions, (std::vector<std::string>{"localhost:18081 wants to send you notifications",
                                                           "localhost wants to know your location"}));
    // With both prompts open, the request is unanswered and the state still says Prompt.
    EXPECT_EQ(answers_[0], std::nullopt);
    EXPECT_EQ(permissions->state(window_, "http://localhost:18081", PermissionKind::Notifications),
              PermissionState::Prompt);
    window_.prompt_answers[0](PromptAnswer::Allow);
    window_.prompt_answers[1](PromptAnswer::Deny);
    EXPECT_EQ(answers_[0], true);
    EXPECT_EQ(answers_[1], false);
  }
  // A new run answers from the file, without a prompt.
  auto permissions = make();
  ask(*permissions, "http://localhost:18081", {PermissionKind::Notifications});
  ask(*permissions, "lumo://localhost", {PermissionKind::Geolocation});
  EXPECT_EQ(answers_[2], true);
  EXPECT_EQ(answers_[3], false);
  // The same two questions as before: the new instance has asked nothing.
  EXPECT_EQ(window_.questions.size(), 2u);
  EXPECT_EQ(permissions->state(window_, "http://localhost:18081", PermissionKind::Notifications),
            PermissionState::Granted);
  EXPECT_EQ(permissions->state(window_, "lumo://localhost", PermissionKind::Geolocation),
            PermissionState::Denied);
  // Per origin: another port of the same host is asked again.
  EXPECT_EQ(permissions->state(window_, "http://localhost:9999", PermissionKind::Notifications),
            PermissionState::Prompt);
  // Lists notification decisions only, so the geolocation denial stored above does not appear
  // among the denied.
  auto origins = permissions->notification_origins();
  EXPECT_EQ(origins.allowed, std::vector<std::string>{"http://localhost:18081"});
  EXPECT_TRUE(origins.denied.empty());
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(SitePermissionsTest, ADismissedPromptDeniesWithoutRemembering) {
  auto permissions = make();
  ask(*permissions, "http://localhost:18081", {PermissionKind::Camera});
  // Closing the prompt without a choice refuses this request, but the state stays Prompt and the
  // next request asks again.
  window_.prompt_answers.at(0)(PromptAnswer::Dismissed);
  EXPECT_EQ(answers_[0], false);
  EXPECT_EQ(permissions->state(window_, "http://localhost:18081", PermissionKind::Camera),
            PermissionState::Prompt);
  ask(*permissions, "http://localhost:18081", {PermissionKind::Camera});
  EXPECT_EQ(window_.questions.size(), 2u);
}

TEST_F(SitePermissionsTest, TheSameRequestWhileAskingWaitsForTheSameAnswer) {
  auto permissions = make();
  ask(*permissions, "http://localhost:18081", {PermissionKind::Camera, PermissionKind::Microphone});
  // The same kinds in another order are the same request, so this one joins the open prompt. The
  // microphone alone is a different request and gets a prompt of its own: three requests, two
  // questions.
  ask(*permissions, "http://localhost:18081", {PermissionKind::Microphone, PermissionKind::Camera});
  ask(*permissions, "http://localhost:18081", {PermissionKind::Microphone});
  ASSERT_EQ(window_.questions,
            (std::vector<std::string>{"localhost:18081 wants to use your camera and microphone",
                                      "localhost:18081 wants to use your microphone"}));
  window_.prompt_answers[0](PromptAnswer::Allow);
  EXPECT_EQ(answers_[0], true);
  EXPECT_EQ(answers_[1], true);
  // Still waiting for its own prompt, even though the answer just given also allowed the
  // microphone.
  EXPECT_EQ(answers_[2], std::nullopt);
  // Each kind is remembered on its own.
  EXPECT_EQ(permissions->state(window_, "http://localhost:18081", PermissionKind::Camera),
            PermissionState::Granted);
  // The camera was allowed only together with the microphone, yet a request for it alone is
  // answered without a prompt.
  ask(*permissions, "http://localhost:18081", {PermissionKind::Camera});
  EXPECT_EQ(answers_[3], true);
}

// A window the site opened has the main window's role but asks for itself:
// its page's request gets a prompt in that window, not a place in the other
// window's, whose answer it would never see.
TEST_F(SitePermissionsTest, EachWindowIsAskedForItsOwnPage) {
  auto permissions = make();
  // The same name as the fixture's window, so the rule applies to both and only the window object
  // tells them apart.
  test::FakeWindow opened{"lumo"};
  ask(*permissions, "http://localhost:18081", {PermissionKind::Camera});
  ask(*permissions, "http://localhost:18081", {PermissionKind::Camera}, &opened);
  // Joins the prompt already open in this window, which is why each window shows just one question
  // for three requests.
  ask(*permissions, "http://localhost:18081", {PermissionKind::Camera}, &opened);
  ASSERT_EQ(window_.questions, std::vector<std::string>{"localhost:18081 wants to use your camera"});
  ASSERT_EQ(opened.questions, std::vector<std::string>{"localhost:18081 wants to use your camera"});
  opened.prompt_answers[0](PromptAnswer::Deny);
  // The denial answers both requests of the opened window, while the first window's request goes
  // on waiting for its own prompt. Allowing that one afterwards still grants it, despite the
  // earlier denial for the same origin.
  EXPECT_EQ(answers_, (std::vector<std::optional<bool>>{std::nullopt, false, false}));
  window_.prompt_answers[0](PromptAnswer::Allow);
  EXPECT_EQ(answers_[0], true);
}

TEST_F(SitePermissionsTest, OneRememberedDenialDeniesARequestOfSeveralKinds) {
  auto permissions = make();
  ask(*permissions, "http://localhost:18081", {PermissionKind::Microphone});
  window_.prompt_answers[0](PromptAnswer::Deny);
  ask(*permissions, "http://localhost:18081", {PermissionKind::Camera, PermissionKind::Microphone});
  // The camera has no stored answer, but asking about it would be pointless: the request needs
  // both kinds and the microphone is already refused. No second prompt appears.
  EXPECT_EQ(answers_[1], false);
  EXPECT_EQ(window_.questions.size(), 1u);
}

TEST_F(SitePermissionsTest, AnAllowanceToShareTheScreenHoldsForOneRequest) {
  auto permissions = make();
  ask(*permissions, "http://localhost:18081", {PermissionKind::ScreenSharing});
  window_.prompt_answers[0](PromptAnswer::Allow);
  EXPECT_EQ(answers_[0], true);
  // Back to Prompt straight after being allowed, unlike the other kinds, so each new sharing needs
  // the user's consent.
  EXPECT_EQ(permissions->state(window_, "http://localhost:18081", PermissionKind::ScreenSharing),
            PermissionState::Prompt);
  ask(*permissions, "http://localhost:18081", {PermissionKind::ScreenSharing});
  ASSERT_EQ(window_.questions.size(), 2u);
  EXPECT_EQ(window_.questions[1], "localhost:18081 wants to share your screen");
  // A denial is remembered even for this kind, so the third request is refused without a third
  // question.
  window_.prompt_answers[1](PromptAnswer::Deny);
  ask(*permissions, "http://localhost:18081", {PermissionKind::ScreenSharing});
  EXPECT_EQ(answers_[2], false);
  EXPECT_EQ(window_.questions.size(), 2u);
}

TEST_F(SitePermissionsTest, AnAnswerThatCannotBeSavedStillHoldsAndIsReported) {
  // The data directory lies below a plain file, so nothing can be written.
  std::ofstream(home_.path() / "file") << "";
  auto permissions = std::make_shared<SitePermissions>(
      std::vector<RemoteAccessRule>{{"http", "localhost", {"lumo"}, true}},
      site_permissions::Store::open(home_.path() / "file" / "data", [](const std::string&) {}),
      [this](const std::string& m) { warnings_.push_back(m); });
  ask(*permissions, "http://localhost:18081", {PermissionKind::ClipboardRead});
  ASSERT_EQ(window_.questions, std::vector<std::string>{"localhost:18081 wants to read your clipboard"});
  window_.prompt_answers[0](PromptAnswer::Allow);
  EXPECT_EQ(answers_[0], true);
  // One warning for the one failed save, naming the origin whose answer will be lost with this
  // run.
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("http://localhost:18081"), std::string::npos) << warnings_[0];
  // The answer is also kept in memory, so the running program honours it although the file could
  // not be written.
  EXPECT_EQ(permissions->state(window_, "http://localhost:18081", PermissionKind::ClipboardRead),
            PermissionState::Granted);
}

TEST_F(SitePermissionsTest, AFrameAsksForItsCookiesAndTheAnswerIsKeptPerFrameSite) {
  {
    auto permissions = make();
    ask_for_cookies(*permissions, "http://localhost:18081", "127.0.0.1");
    ask_for_cookies(*permissions, "http://localhost:18081", "127.0.0.1");  // while asking: no second prompt
    // The frame's site is put in lower case, both in the question and in the stored key, so the
    // later request for "accounts.example" finds this answer.
    ask_for_cookies(*permissions, "http://localhost:18081", "Accounts.Example");
    ASSERT_EQ(window_.questions,
              (std::vector<std::string>{"127.0.0.1 wants to use its cookies on localhost:18081",
                                        "accounts.example wants to use its cookies on localhost:18081"}));
    window_.prompt_answers[0](PromptAnswer::Allow);
    window_.prompt_answers[1](PromptAnswer::Deny);
    EXPECT_EQ(answers_, (std::vector<std::optional<bool>>{true, true, false}));
  }
  // Remembered in the file under the page's origin, one entry per frame site.
  auto permissions = make();
  ask_for_cookies(*permissions, "http://localhost:18081", "127.0.0.1");
  ask_for_cookies(*permissions, "http://localhost:18081", "accounts.example");
  EXPECT_EQ(answers_[3], true);
  EXPECT_EQ(answers_[4], false);
  EXPECT_EQ(window_.questions.size(), 2u);
  // Opened directly on the same directory to look at what was written, without going through
  // SitePermissions.
  auto store = site_permissions::Store::open(home_.path(), [](const std::string&) {});
  // The stored kind is "storage-access:" followed by the frame's site, filed under the page's
  // origin. That keeps one page's answers for different frames apart, and all_of lists the origins
  // that have an answer for one frame site.
  EXPECT_EQ(store.all_of("storage-access:127.0.0.1"),
            (std::vector<std::pair<std::string, site_permissions::Decision>>{
                {"http://localhost:18081", site_permissions::Decision::Allow}}));
  EXPECT_EQ(store.find("http://localhost:18081", "storage-access:accounts.example"),
            site_permissions::Decision::Deny);
  // Another page may not hand out the frame's cookies, and a frame that
  // cannot be named gets nothing.
  ask_for_cookies(*permissions, "http://127.0.0.1:18082", "accounts.example");
  ask_for_cookies(*permissions, "http://localhost:18081", "");
  EXPECT_EQ(answers_[5], false);
  EXPECT_EQ(answers_[6], false);
  // Both refusals came without a prompt, so the count is still that of the two questions in the
  // first run.
  EXPECT_EQ(window_.questions.size(), 2u);
  EXPECT_TRUE(warnings_.empty());
}

TEST(PermissionQuestionTest, NamesTheOriginAndEveryKind) {
  // The port is named unless it is the scheme's default, so that another
  // port of the site's host does not ask in the site's words.
  const std::pair<const char*, const char*> origins[] = {
      {"http://[::1]:8080", "[::1]:8080"},
      {"http://[::1]", "[::1]"},
      {"http://localhost:18082", "localhost:18082"},
      {"http://localhost:80", "localhost"},
      {"https://localhost:443", "localhost"},
      {"https://localhost:80", "localhost:80"},
      {"lumo://localhost", "localhost"},
      {"HTTP://LocalHost:8080", "localhost:8080"},
  };
  // The default port is judged by scheme: 80 is left out for http but kept for https, where 443 is
  // the default. An IPv6 address keeps its brackets, so its colons cannot be mistaken for the one
  // before the port. Scheme and host are read without regard to case, and the name is shown in
  // lower case.
  for (const auto& [origin, name] : origins) {
    EXPECT_EQ(permission_question(origin, {PermissionKind::Camera}),
              std::string(name) + " wants to use your camera")
        << origin;
  }
  // The kinds appear in the order they were asked for, each as its own phrase after a single
  // "wants to", with commas between them and "and" before the last.
  EXPECT_EQ(
      permission_question("https://mail.example", {PermissionKind::Notifications, PermissionKind::Microphone,
                                                   PermissionKind::Geolocation}),
      "mail.example wants to send you notifications, use your microphone and know your location");
}

}  // namespace
}  // namespace hv
