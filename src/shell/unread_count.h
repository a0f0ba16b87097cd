#pragma once

// The unread count a launcher shows for the program: the badge the page sets
// through navigator.setAppBadge once it uses it, else the number its window
// title starts with, as mail and chat sites write it ("(3) Inbox",
// "[12] Chat"). Mail sites count on their mailbox pages only, so a count
// holds while the site shows other pages (settings, compose): it goes when
// the document that showed it drops it from its title, when the page clears
// its badge, or when the window shows another host.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace hv::shell {

// The number a title starts with in parentheses or brackets, followed by the
// end or a space ("(3) Inbox" -> 3, "[99+] Chat" -> 99); none for any other
// title and for 0.
std::optional<std::uint64_t> title_unread_count(std::string_view title);

// The argument object of the page's set-badge command: {"count": N} with N a
// whole number from 0 (clears) up, or {"count": null} for a badge without a
// number (none to show).
Result<std::optional<std::uint64_t>> decode_badge_args(std::string_view args_json);

class UnreadCount {
 public:
  // Each returns true when the count to show changed.
  // A new document is shown (not a move within the same one); `site` when it
  // comes from the site's own host.
  bool document_shown(bool site);
  // The shown document's title. A title without text says nothing: WebKit
  // clears the title as the next document comes, before saying it came.
  bool title_changed(std::string_view title);
  bool badge_set(std::optional<std::uint64_t> count);

  // The count to show; none shows no count.
  std::optional<std::uint64_t> count() const;

 private:
  std::optional<std::uint64_t> from_title_;
  std::optional<std::uint64_t> from_badge_;
  bool badge_used_ = false;        // a page that sets badges itself decides alone
  bool site_document_ = true;      // the document shown is the site's
  bool document_counted_ = false;  // its title showed the count
};

}  // namespace hv::shell
