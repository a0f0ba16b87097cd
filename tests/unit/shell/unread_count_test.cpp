/*
 * Checks the unread count from its two sources, the page's title and the badge the page sets.
 * title_unread_count and decode_badge_args are tested alone as parsers, then UnreadCount as the
 * state that joins them. Its title_changed, badge_set and document_shown each return whether
 * count() changed, so the order of calls within a test matters.
 */
#include "shell/unread_count.h"

#include <gtest/gtest.h>

namespace hv::shell {
namespace {

TEST(UnreadCount, ReadsTheNumberATitleStartsWith) {
  const struct {
    const char* title;
    // Nothing means the title shows no count, and zero is read that way too. The number needs
    // matching brackets at the very start, then a space or the end of the title. Nine digits are
    // accepted and ten are not; the plus in "99+" is dropped.
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"(3) Inbox", 3},
      {"[12] Chat", 12},
      {"(99+) Messages", 99},
      {"(7)", 7},
      {"(123456789) Big", 123456789},
      {"(0) Inbox", std::nullopt},
      {"(1234567890) Too long", std::nullopt},
      {"Inbox (3)", std::nullopt},
      {" (3) Inbox", std::nullopt},
      {"(3)Inbox", std::nullopt},
      {"(3] Inbox", std::nullopt},
      {"() Inbox", std::nullopt},
      {"(x) Inbox", std::nullopt},
      {"(-3) Inbox", std::nullopt},
      {"(3 Inbox", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(title_unread_count(c.title), c.count) << c.title;
}

TEST(UnreadCount, DecodesTheBadgeOfThePage) {
  const struct {
    const char* args;
    // Here 0 and null stay apart: the decoder passes the zero on, and it is badge_set that later
    // turns it into no count.
    std::optional<std::uint64_t> count;
  } valid[] = {{R"({"count":5})", 5},
               {R"({"count":0})", 0},
               {R"({"count":null})", std::nullopt},
               {R"({"count":9007199254740991})", 9007199254740991ULL}};
  for (const auto& c : valid) {
    auto decoded = decode_badge_args(c.args);
    ASSERT_TRUE(decoded) << c.args << ": " << decoded.error().message;
    EXPECT_EQ(*decoded, c.count) << c.args;
  }
  // A negative, fractional or huge number, a string, a missing count, a wrong outer type and
  // trailing text are errors, not an empty badge.
  for (const char* args : {R"({"count":-1})", R"({"count":1.5})", R"({"count":1e300})", R"({"count":"3"})",
                           R"({})", R"([])", R"({"count":3} x)"}) {
    auto decoded = decode_badge_args(args);
    ASSERT_FALSE(decoded) << args;
    // rfind from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(decoded.error().message.rfind("invalid badge: ", 0), 0U) << decoded.error().message;
  }
}

TEST(UnreadCount, ThePagesBadgeWinsOverItsTitleOnceUsed) {
  UnreadCount unread;
  EXPECT_TRUE(unread.title_changed("(3) Inbox"));
  EXPECT_EQ(unread.count(), 3U);
  // The title differs but its number is still 3, so there is no change to report.
  EXPECT_FALSE(unread.title_changed("(3) Inbox - Drafts"));
  EXPECT_TRUE(unread.title_changed("Inbox"));
  EXPECT_EQ(unread.count(), std::nullopt);

  EXPECT_TRUE(unread.badge_set(5));
  EXPECT_EQ(unread.count(), 5U);
  // Once a badge has been set, titles no longer count, even a higher number than the badge's.
  EXPECT_FALSE(unread.title_changed("(8) Inbox"));
  EXPECT_EQ(unread.count(), 5U);
  EXPECT_TRUE(unread.badge_set(0));
  EXPECT_EQ(unread.count(), std::nullopt);
  // The badge of 0 already left no count, so clearing it again changes nothing.
  EXPECT_FALSE(unread.badge_set(std::nullopt));
  EXPECT_EQ(unread.count(), std::nullopt);
}

TEST(UnreadCount, ACountHoldsAcrossTheSitesPagesUntilItsDocumentDropsIt) {
  UnreadCount unread;
  EXPECT_TRUE(unread.title_changed("(3) Inbox"));
  // The settings page counts nothing: the mail is still unread. WebKit
  // clears the title as the next document comes, which says nothing either.
  EXPECT_FALSE(unread.title_changed(""));
  // True stands for a document of the site itself, which keeps the count of the one before it.
  EXPECT_FALSE(unread.document_shown(true));
  EXPECT_FALSE(unread.title_changed("Settings"));
  EXPECT_FALSE(unread.title_changed("Settings - Filters"));
  EXPECT_EQ(unread.count(), 3U);
  // A page that shows a count changes it; the document that showed it drops it.
  EXPECT_TRUE(unread.title_changed("(2) Settings"));
  // Unlike the earlier "Settings", this title drops the count, because the same document had shown
  // "(2)" before.
  EXPECT_TRUE(unread.title_changed("Settings"));
  EXPECT_EQ(unread.count(), std::nullopt);
  EXPECT_TRUE(unread.title_changed("(4) Inbox"));
  // Another host's page clears it, and its title counts for nothing.
  EXPECT_TRUE(unread.document_shown(false));
  EXPECT_FALSE(unread.title_changed("(9) Sign in"));
  EXPECT_EQ(unread.count(), std::nullopt);
  // Back on the site there is nothing left to change, but titles are read again from here on.
  EXPECT_FALSE(unread.document_shown(true));
  EXPECT_TRUE(unread.title_changed("(1) Inbox"));
}

TEST(UnreadCount, TheBadgeHoldsAcrossTheSitesPagesUntilClearedOrAnotherHost) {
  UnreadCount unread;
  EXPECT_TRUE(unread.badge_set(5));
  EXPECT_FALSE(unread.document_shown(true));
  EXPECT_EQ(unread.count(), 5U);
  // Zero clears the badge without ending its use: the 6 that follows is a change again.
  EXPECT_TRUE(unread.badge_set(0));
  EXPECT_TRUE(unread.badge_set(6));
  EXPECT_TRUE(unread.document_shown(false));
  EXPECT_EQ(unread.count(), std::nullopt);
}

}  // namespace
}  // namespace hv::shell
