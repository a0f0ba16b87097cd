/*
 * Checks how a scheme is written into a desktop entry's text, and how a page's request to register
 * one is refused, put to the user or answered from what is already known. Requests go through the
 * fixture's call, which returns the reply if it came at once. A question instead waits in the fake
 * window until the test answers it, and allowing it writes the user's entry and reports the
 * folder. Registries built by one fixture share the same paths, so a second one shows what the
 * next run would find.
 */
#include "app/protocol_handlers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "support/fake_window.h"
#include "support/temp_home.h"

namespace hv {
namespace {

// A file that does not exist reads as empty text, so a comparison fails with a plain difference.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EntryWithScheme, TheSchemeJoinsTheMainGroupsMimeTypeOnce) {
  // An existing list gains a missing semicolon before the new item. Without a list, a new line
  // goes at the end of the main group, before the next group's header, whose own MimeType is left
  // alone. Items are compared whole: "web+xy" does not count as "web+x".
  const struct {
    const char* entry;
    const char* expected;
  } cases[] = {
      {"[Desktop Entry]\nName=Mail\n", "[Desktop Entry]\nName=Mail\nMimeType=x-scheme-handler/web+x;\n"},
      {"[Desktop Entry]\nMimeType=text/plain\nName=Mail\n",
       "[Desktop Entry]\nMimeType=text/plain;x-scheme-handler/web+x;\nName=Mail\n"},
      {"[Desktop Entry]\nMimeType=x-scheme-handler/web+x;\n",
       "[Desktop Entry]\nMimeType=x-scheme-handler/web+x;\n"},
      {"[Desktop Entry]\nName=Mail\n\n[Desktop Action a]\nMimeType=b;\n",
       "[Desktop Entry]\nName=Mail\n\nMimeType=x-scheme-handler/web+x;\n[Desktop Action a]\nMimeType=b;\n"},
      {"[Desktop Entry]\nMimeType=x-scheme-handler/web+xy;\n",
       "[Desktop Entry]\nMimeType=x-scheme-handler/web+xy;x-scheme-handler/web+x;\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_with_scheme(c.entry, "web+x"), c.expected) << c.entry;
}

class RegisterTest : public ::testing::Test {
 protected:
  // Only the system's entry exists at first; the user's entry has to be created by a registration.
  RegisterTest() {
    std::filesystem::create_directories(home.path() / "system" / "applications");
    std::ofstream(system_entry) << "[Desktop Entry]\nName=Mail\nMimeType=x-scheme-handler/mailto;\n";
  }

  ProtocolHandlers handlers() {
    // The first path in the list of entries does not exist, so the system's entry is found only by
    // going on past it. The callbacks capture the fixture, so a registry must not outlive the
    // test.
    return ProtocolHandlers(
        {{"mailto", "https://mail.example.com/c?to=%s"}}, {"mail.example.com"},
        {home.path() / "data", user_entry, {home.path() / "missing.desktop", system_entry}},
        [this](const std::string& message) { warnings.push_back(message); },
        [this](const std::filesystem::path& dir) { changed.push_back(dir); });
  }

  // Calls register_protocol_handler with `args` in the window, after a click
  // in the page unless `acted` is false; the reply, if it came.
  std::optional<std::optional<std::string>> call(ProtocolHandlers& registry, const std::string& args,
                                                 bool acted = true) {
    // Shared: a reply that comes after the prompt's answer comes after this returned.
    auto reply = std::make_shared<std::optional<std::optional<std::string>>>();
    registry.register_from_page({std::string(kRegisterProtocolHandler), args,
                                 [reply](std::optional<std::string> error) { *reply = std::move(error); },
                                 window, [acted] { return acted; }});
    // Empty means that no reply has come, as while a question is open. A reply holding no text
    // means success, and one holding text is the reason for the refusal.
    return *reply;
  }

  // Declared before the paths, because their initializers use it and members are initialized in
  // order of declaration.
  test::TempHome home;
  std::filesystem::path system_entry = home.path() / "system" / "applications" / "mail.desktop";
  std::filesystem::path user_entry = home.path() / "user" / "applications" / "mail.desktop";
  std::shared_ptr<test::FakeWindow> window = std::make_shared<test::FakeWindow>();
  std::vector<std::string> warnings;
  std::vector<std::filesystem::path> changed;  // folders of entries a scheme joined
};

TEST_F(RegisterTest, AnAllowedSchemeIsKeptAndJoinsTheUsersEntry) {
  auto registry = handlers();
  // False because the question is still open and nothing has been replied. The scheme is put in
  // lower case before it is shown or stored.
  EXPECT_FALSE(call(registry, R"({"scheme": "Web+Coffee", "url": "https://mail.example.com/brew?u=%s"})"));
  ASSERT_EQ(window->questions, std::vector<std::string>{"mail.example.com wants to open web+coffee links"});
  window->prompt_answers.front()(shell::PromptAnswer::Allow);
  // The user's entry starts as a copy of the system's, with the new scheme added behind mailto.
  EXPECT_EQ(read(user_entry),
            "[Desktop Entry]\nName=Mail\nMimeType=x-scheme-handler/mailto;x-scheme-handler/web+coffee;\n");
  // The mailto handler given at construction plus the new one.
  EXPECT_EQ(registry.handlers().size(), 2u);
  EXPECT_EQ(changed, std::vector<std::filesystem::path>{user_entry.parent_path()});
  // Kept for the next run, which asks no more.
  auto next = handlers();
  ASSERT_EQ(next.handlers().size(), 2u);
  EXPECT_EQ(next.handlers()[1].url, "https://mail.example.com/brew?u=%s");
  // Already registered, so the reply comes at once and without an error. The question count below
  // stays at 1, as both registries use the same window.
  const auto known = call(next, R"({"scheme": "web+coffee", "url": "https://mail.example.com/brew?u=%s"})");
  ASSERT_TRUE(known);
  EXPECT_FALSE(*known);
  EXPECT_EQ(window->questions.size(), 1u);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RegisterTest, WhatBrowsersRefuseIsRefusedUnasked) {
  auto registry = handlers();
  // The replies are fragments to look for, not whole messages. The cases cover a common scheme,
  // "web+" with nothing or a digit in what follows, a URL on another host, one without "%s", and
  // arguments without a URL.
  const struct {
    const char* args;
    const char* reply;
  } cases[] = {
      {R"({"scheme": "http", "url": "https://mail.example.com/?%s"})",
       "the scheme \"http\" cannot be registered"},
      {R"({"scheme": "web+", "url": "https://mail.example.com/?%s"})", "cannot be registered"},
      {R"({"scheme": "web+a1", "url": "https://mail.example.com/?%s"})", "cannot be registered"},
      {R"({"scheme": "mailto", "url": "https://evil.example.org/?%s"})", "must be one of the app's own"},
      {R"({"scheme": "mailto", "url": "https://mail.example.com/"})", "hold \"%s\""},
      {R"({"scheme": "mailto"})", "invalid args for command register_protocol_handler"},
  };
  for (const auto& c : cases) {
    auto reply = call(registry, c.args);
    // Both layers must be filled before the text is read: a reply has to have come, and it has to
    // be an error.
    ASSERT_TRUE(reply && *reply) << c.args;
    EXPECT_NE((*reply)->find(c.reply), std::string::npos) << **reply;
  }
  // Nor is a question asked without the user's click or key in the page.
  auto unasked =
      call(registry, R"({"scheme": "web+coffee", "url": "https://mail.example.com/brew?u=%s"})", false);
  ASSERT_TRUE(unasked && *unasked);
  EXPECT_NE((*unasked)->find("only on the user's click or key"), std::string::npos) << **unasked;
  // Checked once at the end, so it covers the table's cases as well as the request without a
  // click.
  EXPECT_TRUE(window->questions.empty());
}

TEST_F(RegisterTest, ADeniedSchemeIsNotAskedAgainInThisRun) {
  auto registry = handlers();
  const std::string args = R"({"scheme": "web+coffee", "url": "https://mail.example.com/brew?u=%s"})";
  // The return value is of no use here, as the question is still open.
  call(registry, args);
  window->prompt_answers.front()(shell::PromptAnswer::Deny);
  auto again = call(registry, args);
  ASSERT_TRUE(again && *again);
  // This time the reply is there when call returns: the denial is remembered by the same registry
  // and no second question appears.
  EXPECT_EQ(**again, "the user did not allow it");
  EXPECT_EQ(window->questions.size(), 1u);
  // A denial leaves the disk alone: no user's entry, no changed folder, and only the configured
  // handler remains.
  EXPECT_FALSE(std::filesystem::exists(user_entry));
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(registry.handlers().size(), 1u);
}

}  // namespace
}  // namespace hv
