// The kept logins: which session cookies are kept, the file's strict format
// and owner-only mode, a damaged file set aside, and writes only on change.

#include "services/session_cookies/keeper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_home.h"

namespace hv::session_cookies {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string read(const fs::path& path) {
  std::ostringstream content;
  content << std::ifstream(path).rdbuf();
  return content.str();
}

// Leaves expires unset, which is what makes this a session cookie; a test that needs a lasting one
// sets it afterwards.
Cookie session(std::string domain, std::string name = "sid") {
  return Cookie{.domain = std::move(domain), .path = "/", .name = std::move(name), .value = "v"};
}

// A leading dot lets a cookie's domain match hosts below it, while a domain without one must equal
// the whole host; case does not count. The match has to fall on a label boundary:
// ".pp.example.org" is a textual tail of "app.example.org" apart from its dot, yet is refused.
TEST(SessionCookieChoiceTest, KeepsTheSessionCookiesSentToAnOwnHost) {
  const std::vector<std::string> hosts = {"app.example.org", "localhost"};
  Cookie lasting = session("app.example.org");
  // The expiry alone rules this cookie out: the same cookie without it is the first case and is
  // kept.
  lasting.expires = 1'900'000'000;
  const std::pair<Cookie, bool> cases[] = {
      {session("app.example.org"), true},
      {session("App.Example.ORG"), true},
      {session(".app.example.org"), true},
      {session(".example.org"), true},  // a parent domain's cookie is sent to the app
      {session("localhost"), true},
      {session("example.org"), false},  // host-only: never sent to app.example.org
      {session("other.example.org"), false},
      {session(".other.example.org"), false},
      {session("127.0.0.1"), false},
      {session("xapp.example.org"), false},
      {session(".pp.example.org"), false},
      {session("."), false},
      {session(""), false},
      {lasting, false},  // WebKit keeps it itself
  };
  for (const auto& [cookie, expected] : cases) EXPECT_EQ(kept(cookie, hosts), expected) << cookie.domain;
}

TEST(SessionCookieFileTest, EncodesAndDecodesEveryList) {
  // The name holds a quote, a backslash and a newline, which JSON must escape, and the value below
  // holds a character outside ASCII.
  Cookie full = session(".example.org", "quote\"back\\slash\nline");
  full.value = "a=b; ü";
  full.secure = true;
  full.http_only = true;
  full.same_site = SameSite::Strict;
  Cookie lax = session("localhost", "lax");
  lax.same_site = SameSite::Lax;
  const std::vector<Cookie> lists[] = {{}, {session("localhost")}, {full, lax}};
  for (const auto& cookies : lists) {
    auto decoded = decode(encode(cookies));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, cookies) << encode(cookies);
  }
  // The exact text is pinned as well, because the round trip above would still pass if encode and
  // decode changed together and could no longer read files written earlier.
  EXPECT_EQ(
      encode({session("localhost")}),
      "{\"cookies\": [\n  {\"domain\": \"localhost\", \"path\": \"/\", \"name\": \"sid\", \"value\": \"v\", "
      "\"secure\": false, \"http_only\": false, \"same_site\": \"none\"}\n]}\n");
}

TEST(SessionCookieFileTest, RejectsAnythingElseWithItsPlace) {
  // Holds the valid fields up to http_only, so that each case built on it goes wrong in just one
  // later field.
  const std::string cookie = R"("domain": "h", "path": "/", "name": "n", "value": "v", "secure": false, )";
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid type: sequence, expected struct SessionCookies"},
      {"{}", "missing field `cookies`"},
      {R"({"cookies": [1]})", "invalid type: integer `1`, expected struct Cookie"},
      {R"({"cookies": [{)" + cookie + R"("http_only": true}]})", "missing field `same_site`"},
      {R"({"cookies": [{)" + cookie + R"("http_only": 1, "same_site": "lax"}]})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"cookies": [{)" + cookie + R"("http_only": true, "same_site": "loose"}]})",
       "invalid same_site `loose`, expected `none`, `lax` or `strict`"},
      {R"({"cookies": []} x)", "trailing characters at line 1 column 17"},
      {R"({"cookies": [)", "EOF while parsing a list at line 1 column 13"},
  };
  for (const auto& [text, message] : cases) {
    auto decoded = decode(text);
    ASSERT_FALSE(decoded) << text;
    // The expected text may be just a part of the message. Columns count from 1: in the case with
    // trailing characters, the object takes 15 columns and a space the 16th, so the stray x is at
    // 17.
    EXPECT_NE(decoded.error().message.find(message), std::string::npos)
        << text << " gave: " << decoded.error().message;
  }
}

// Each call of keeper() builds a new Keeper over the same directory, which stands for the next
// start of the app: what it restores can have come from the file alone. Warnings from all keepers
// of a test gather in one list.
class SessionCookieKeeperTest : public ::testing::Test {
 protected:
  // The fixture does not create this directory; tests that put a file there themselves create it
  // first.
  fs::path dir() const { return home_.path() / "data"; }
  fs::path file() const { return dir() / kFileName; }
  // The callback holds a pointer to the fixture, so a keeper must not outlive the test that made
  // it.
  Keeper keeper() {
    return Keeper(dir(), {"localhost"}, [this](const std::string& message) { warnings_.push_back(message); });
  }

  test::TempHome home_;
  std::vector<std::string> warnings_;
};

TEST_F(SessionCookieKeeperTest, KeepsTheOwnHostsCookiesForTheUserAlone) {
  auto first = keeper();
  EXPECT_EQ(first.restore(), std::vector<Cookie>{});
  first.save({session("127.0.0.1"), session("other.localhost")});
  EXPECT_FALSE(fs::exists(file()));  // nothing to keep, no file

  first.save({session("localhost", "b"), session("127.0.0.1"), session("localhost", "a")});
  // The mask drops the file type from st_mode but leaves the set-id and sticky bits in, so that
  // none of those may be set either.
  struct stat status;
  ASSERT_EQ(::stat(file().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // Saved as b, a and restored as a, b: the order of the kept cookies does not follow the order
  // they are handed over in.
  EXPECT_EQ(keeper().restore(), (std::vector<Cookie>{session("localhost", "a"), session("localhost", "b")}));

  // The same set in another order is not written again.
  fs::remove(file());
  // The file was removed just before, so that a write would show by bringing it back.
  first.save({session("localhost", "a"), session("localhost", "b")});
  EXPECT_FALSE(fs::exists(file()));
  // A sign-out empties the file.
  first.save({});
  EXPECT_EQ(keeper().restore(), std::vector<Cookie>{});
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(SessionCookieKeeperTest, ASiteOfManyCookiesKeepsItsNewestAsBrowsersDo) {
  // The number goes into the name, so that each number makes a separate cookie of the same host.
  auto cookie = [](int number, std::size_t size = 100) {
    Cookie made = session("localhost", "c" + std::to_string(number));
    made.value.assign(size, 'v');
    return made;
  };
  std::vector<Cookie> cookies;
  for (int number = 0; number < 300; ++number) cookies.push_back(cookie(number));
  cookies.push_back(cookie(1000, 5000));  // larger than a browser takes
  auto first = keeper();
  first.save(cookies);
  // Of the 301 cookies one is too large; the other 300 exceed the limit for one domain, which
  // leaves 180.
  EXPECT_EQ(keeper().restore().size(), 180u);
  // Twenty new ones later: all of them are kept, in place of older ones.
  for (int number = 300; number < 320; ++number) cookies.push_back(cookie(number));
  // 320 cookies of a fitting size now compete for 180 places, so 140 must go, none of them from
  // the new twenty.
  first.save(cookies);
  const auto restored = keeper().restore();
  EXPECT_EQ(restored.size(), 180u);
  for (int number = 300; number < 320; ++number)
    EXPECT_NE(std::ranges::find(restored, cookie(number)), restored.end());
  EXPECT_EQ(std::ranges::find(restored, cookie(1000, 5000)), restored.end());
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(SessionCookieKeeperTest, TheFileIsNeverLargerThanItIsReadBack) {
  // Cookies of the app's host and of its parent domain, 4 KiB each: more than the file may hold.
  Keeper many(dir(), {"app.example.org"},
              [this](const std::string& message) { warnings_.push_back(message); });
  // 180 cookies for each of two domains stay within the limit per domain, but 360 values of 4000
  // bytes make 1,440,000 bytes, more than the 1,048,576 allowed. The size limit therefore has to
  // drop some.
  std::vector<Cookie> cookies;
  for (const char* domain : {"app.example.org", ".example.org"}) {
    for (int number = 0; number < 180; ++number) {
      Cookie made = session(domain, "c" + std::to_string(number));
      made.value.assign(4000, 'v');
      cookies.push_back(made);
    }
  }
  many.save(cookies);
  EXPECT_LE(fs::file_size(file()), std::size_t{1} << 20);
  Keeper again(dir(), {"app.example.org"},
               [this](const std::string& message) { warnings_.push_back(message); });
  // At 4000 bytes a value, at most 262 cookies could fit. More than 200 shows that saving drops
  // just some of them, and that the limit of 180 does not span both domains.
  EXPECT_GT(again.restore().size(), 200u);
  // The streamed front() is evaluated only when the expectation fails, which means there is a
  // warning to read.
  EXPECT_TRUE(warnings_.empty()) << warnings_.front();
  EXPECT_FALSE(fs::exists(file().string() + ".damaged"));
}

TEST_F(SessionCookieKeeperTest, RestoresNoCookieOfAnotherHost) {
  fs::create_directories(dir());
  // encode does not filter by host, so the file really holds the foreign cookie and restore has to
  // drop it.
  std::ofstream(file()) << encode({session("127.0.0.1"), session("localhost")});
  EXPECT_EQ(keeper().restore(), std::vector<Cookie>{session("localhost")});
}

TEST_F(SessionCookieKeeperTest, ADamagedFileIsSetAsideWithAMessage) {
  fs::create_directories(dir());
  // The text ends inside the list, after 13 characters, which is the column the warning names.
  std::ofstream(file()) << R"({"cookies": [)";
  auto damaged = keeper();
  EXPECT_EQ(damaged.restore(), std::vector<Cookie>{});
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "The file of kept logins " + file().string() +
                              " is damaged (EOF while parsing a list at line 1 column 13); it was moved to " +
                              file().string() + ".damaged and sites may ask you to sign in again");
  EXPECT_EQ(read(dir() / "session-cookies.json.damaged"), R"({"cookies": [)");
  // The damaged file has been moved away, so the same keeper can write a new one under the usual
  // name.
  damaged.save({session("localhost")});
  EXPECT_EQ(keeper().restore(), std::vector<Cookie>{session("localhost")});
}

TEST_F(SessionCookieKeeperTest, AFailedWriteIsReported) {
  // A file where the directory should be: nothing can be written there.
  fs::create_directories(dir().parent_path());
  // Opening the stream creates an ordinary file under the directory's name, so creating the
  // directory fails whatever rights the user has.
  std::ofstream(dir()) << "";
  keeper().save({session("localhost")});
  ASSERT_EQ(warnings_.size(), 1u);
  // The message may go on after the path; just its beginning is compared.
  EXPECT_NE(
      warnings_[0].find("The logins could not be kept for the next start: cannot create " + dir().string()),
      std::string::npos)
      << warnings_[0];
}

}  // namespace
}  // namespace hv::session_cookies
