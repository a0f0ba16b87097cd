/*
 * Works out the number to show from two sources, the page's title and the badge the page sets.
 * Free functions parse each source's text, and UnreadCount keeps one count per source, between
 * which count() chooses. Its change methods compare count() before and after, so a change in the
 * source not shown reports false.
 */
#include "shell/unread_count.h"

#include <cmath>

#include "base/json/reader.h"
#include "base/json/record.h"

namespace hv::shell {
namespace {

// The largest whole number a page's script can state exactly.
constexpr double kMaxCount = 9007199254740991.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::uint64_t> title_unread_count(std::string_view title) {
  if (title.size() < 3) return std::nullopt;
  const char close = title.front() == '(' ? ')' : title.front() == '[' ? ']' : '\0';
  if (close == '\0') return std::nullopt;
  std::uint64_t count = 0;
  std::size_t at = 1;
  // Nine digits at most: no site counts further, and it cannot overflow.
  while (at < title.size() && at <= 9 && is_digit(title[at]))
    count = count * 10 + static_cast<std::uint64_t>(title[at++] - '0');
  if (at == 1) return std::nullopt;
  if (at < title.size() && title[at] == '+') ++at;
  // A tenth digit is left unread by the loop, so "(1234567890)" fails here.
  if (at >= title.size() || title[at] != close) return std::nullopt;
  ++at;
  if (at < title.size() && title[at] != ' ') return std::nullopt;
  if (count == 0) return std::nullopt;
  return count;
}

Result<std::optional<std::uint64_t>> decode_badge_args(std::string_view args_json) {
  std::optional<std::uint64_t> count;
  bool bad_number = false;
  json::Reader reader(args_json);
  json::read_record(reader, "struct BadgeArgs",
                    {{"count", [&](json::Reader& r) {
                        if (r.peek() == json::Kind::Null) return r.skip_value();
                        const double number = r.read_f64();
                        if (r.failed()) return;
                        // Negating the whole condition makes NaN bad too, and the range check
                        // keeps the cast below defined. 2.5 fails the floor test.
                        bad_number = !(number >= 0 && number <= kMaxCount && std::floor(number) == number);
                        if (!bad_number) count = static_cast<std::uint64_t>(number);
                      }}});
  reader.end_document();
  if (reader.failed()) return Error{"invalid badge: " + reader.error()->message};
  if (bad_number) return Error{"invalid badge: the count must be a whole number from 0 to 2^53 - 1"};
  return count;
}

bool UnreadCount::document_shown(bool site) {
  const auto before = count();
  site_document_ = site;
  document_counted_ = false;
  if (!site) {
    from_title_.reset();
    from_badge_.reset();
  }
  return count() != before;
}

bool UnreadCount::title_changed(std::string_view title) {
  if (!site_document_ || title.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;
  const auto before = count();
  // Only the document that showed a count can drop it: after "(3) Inbox", a new site document
  // titled "Settings" keeps 3, while the same document retitled "Inbox" clears it.
  if (auto counted = title_unread_count(title)) {
    from_title_ = counted;
    document_counted_ = true;
  } else if (document_counted_) {
    from_title_.reset();
    document_counted_ = false;
  }
  return count() != before;
}

bool UnreadCount::badge_set(std::optional<std::uint64_t> count) {
  const auto before = this->count();
  // Never reset: from here on count() ignores titles, even while the badge is empty.
  badge_used_ = true;
  from_badge_ = count == 0 ? std::nullopt : count;
  return this->count() != before;
}

std::optional<std::uint64_t> UnreadCount::count() const { return badge_used_ ? from_badge_ : from_title_; }

}  // namespace hv::shell
