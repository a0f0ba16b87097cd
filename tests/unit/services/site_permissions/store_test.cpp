// The remembered permission answers: the file's strict format, a damaged file
// set aside, and answers that survive a reopening.

#include "services/site_permissions/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace hv::site_permissions {
namespace {

namespace fs = std::filesystem;

// Returns the file's full content, or an empty string when it cannot be opened.
std::string read(const fs::path& path) {
  std::ostringstream content;
  content << std::ifstream(path).rdbuf();
  return content.str();
}

TEST(PermissionFileTest, EncodesAndDecodesEveryTable) {
  // The tables cover no origin at all, several origins with one or more kinds, and an origin whose
  // quote, backslash and line break must be escaped to come back unchanged.
  const Table tables[] = {
      {},
      {{"http://localhost:8081", {{"notifications", Decision::Allow}}}},
      {{"http://a.example", {{"camera", Decision::Deny}, {"microphone", Decision::Allow}}},
       {"lumo://localhost", {{"geolocation", Decision::Deny}}},
       {"http://quote\"and\\back\nslash", {{"clipboard-read", Decision::Allow}}}},
  };
  for (const auto& table : tables) {
    auto decoded = decode(encode(table));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, table) << encode(table);
  }
  // Fixes the written form, which a round trip alone cannot do: one line for each origin, with its
  // kinds side by side in an inner object.
  EXPECT_EQ(encode({{"http://h", {{"camera", Decision::Allow}, {"microphone", Decision::Deny}}}}),
            "{\n  \"http://h\": {\"camera\": \"allow\", \"microphone\": \"deny\"}\n}\n");
}

TEST(PermissionFileTest, RejectsAnythingElseWithItsPlace) {
  // A repeated origin or kind is an error, so a file cannot hold two answers to one question. The
  // column is where the offending token ends: in `{"o": {"camera": "yes"}}` the closing quote of
  // "yes" is character 22, and the second "camera" key ends at 34, before its decision is read.
  const std::pair<const char*, const char*> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid type: sequence, expected an object of origins at line 1 column 1"},
      {R"({"o": "allow"})", "invalid type: string \"allow\", expected an object of permission kinds"},
      {R"({"o": {"camera": "yes"}})",
       "invalid decision `yes`, expected `allow` or `deny` at line 1 column 22"},
      {R"({"o": {"camera": true}})", "invalid type: boolean `true`, expected a string"},
      {R"({"o": {"camera": "allow", "camera": "deny"}})", "duplicate kind `camera` at line 1 column 34"},
      {R"({"o": {}, "o": {}})", "duplicate origin `o` at line 1 column 13"},
      {R"({"o": {}} x)", "trailing characters at line 1 column 11"},
      {R"({"o": {)", "EOF while parsing an object"},
  };
  for (const auto& [text, message] : cases) {
    auto decoded = decode(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_NE(decoded.error().message.find(message), std::string::npos)
        << text << " gave: " << decoded.error().message;
  }
}

class PermissionStoreTest : public ::testing::Test {
 protected:
  fs::path dir() const { return home_.path() / "data"; }
  // Opens a new store on the same directory, so what it finds has come from the file. Its warnings
  // are added to those of earlier calls in the same test.
  Store open() {
    return Store::open(dir(), [this](const std::string& message) { warnings_.push_back(message); });
  }

  test::TempHome home_;
  std::vector<std::string> warnings_;
};

TEST_F(PermissionStoreTest, AMissingFileIsAnEmptyStoreAndRememberCreatesIt) {
  auto store = open();
  // No value means that no answer was given, which callers can tell apart from Decision::Deny.
  EXPECT_EQ(store.find("http://localhost", "camera"), std::nullopt);
  EXPECT_TRUE(warnings_.empty());
  ASSERT_TRUE(store.remember("http://localhost", "camera", Decision::Allow));
  ASSERT_TRUE(store.remember("http://localhost", "notifications", Decision::Deny));
  ASSERT_TRUE(store.remember("http://other", "notifications", Decision::Allow));

  // The first store is still alive here, so the answers must reach the disk in remember itself and
  // not when the store is destroyed.
  auto reopened = open();
  EXPECT_EQ(reopened.find("http://localhost", "camera"), Decision::Allow);
  EXPECT_EQ(reopened.find("http://localhost", "notifications"), Decision::Deny);
  EXPECT_EQ(reopened.find("http://localhost", "microphone"), std::nullopt);
  EXPECT_EQ(reopened.all_of("notifications"),
            (std::vector<std::pair<std::string, Decision>>{{"http://localhost", Decision::Deny},
                                                           {"http://other", Decision::Allow}}));
  // Nothing but the file itself is left in the directory.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir())) names.push_back(entry.path().filename().string());
  // A temporary file left over from writing would show up as a second name.
  EXPECT_EQ(names, std::vector<std::string>{kFileName});
}

TEST_F(PermissionStoreTest, ADamagedFileIsSetAsideWithAMessage) {
  fs::create_directories(dir());
  // The text is cut after 39 characters, just behind a complete answer, hence column 39 in the
  // warning.
  std::ofstream(dir() / kFileName) << R"({"http://localhost": {"camera": "allow")";
  auto store = open();
  // The answer before the cut is not rescued: a damaged file counts as a whole, and the store
  // starts empty.
  EXPECT_EQ(store.find("http://localhost", "camera"), std::nullopt);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("is damaged (EOF while parsing an object at line 1 column 39)"),
            std::string::npos)
      << warnings_[0];
  EXPECT_NE(warnings_[0].find("moved to " + (dir() / "permissions.json.damaged").string()), std::string::npos)
      << warnings_[0];
  // The file is moved, not copied, so its old name is free for the next write while the damaged
  // text stays readable beside it.
  EXPECT_FALSE(fs::exists(dir() / kFileName));
  EXPECT_EQ(read(dir() / "permissions.json.damaged"), R"({"http://localhost": {"camera": "allow")");

  // The next answer starts a good file again.
  ASSERT_TRUE(store.remember("http://localhost", "camera", Decision::Deny));
  EXPECT_EQ(open().find("http://localhost", "camera"), Decision::Deny);
  // The count is still the one from the first opening, so the rewritten file was read without a
  // complaint.
  EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(PermissionStoreTest, AnAnswerHoldsForTheRunWhenItCannotBeWritten) {
  // A file where the directory should be: nothing can be written there.
  fs::create_directories(dir().parent_path());
  std::ofstream(dir()) << "";
  // Opening gives a usable store even though its directory cannot exist; the problem comes back as
  // the result of remember.
  auto store = open();
  auto saved = store.remember("http://localhost", "camera", Decision::Allow);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().message.find(dir().string()), std::string::npos) << saved.error().message;
  // The answer is in memory although saving failed, so the caller can report the error and still
  // honour the answer until the program ends.
  EXPECT_EQ(store.find("http://localhost", "camera"), Decision::Allow);
}

}  // namespace
}  // namespace hv::site_permissions
