#pragma once

// The permission answers the user gave, per page origin and kind, kept in a
// small JSON file in the program's data directory:
//   {"http://example.org": {"notifications": "allow", "camera": "deny"}}
// The file is replaced in one step on every change. A damaged file is moved
// aside, so that the user's answers are asked again rather than guessed.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace hv::site_permissions {

inline constexpr const char* kFileName = "permissions.json";

enum class Decision { Allow, Deny };

// origin -> kind -> decision
using Table = std::map<std::string, std::map<std::string, Decision, std::less<>>, std::less<>>;

// The file's text for `table`, and back. Decoding is strict: anything but an
// object of objects of "allow" or "deny" is an error naming line and column.
std::string encode(const Table& table);
Result<Table> decode(std::string_view text);

class Store {
 public:
  // Reads `dir`/permissions.json. A missing file is an empty table; a file
  // that cannot be decoded is renamed to permissions.json.damaged (replacing
  // an older one) and `warn` is told why; the table is then empty too.
  static Store open(std::filesystem::path dir, const std::function<void(const std::string&)>& warn);

  std::optional<Decision> find(std::string_view origin, std::string_view kind) const;
  // Every origin with a decision for `kind`, in origin order.
  std::vector<std::pair<std::string, Decision>> all_of(std::string_view kind) const;
  // Records the decision and writes the file; the decision holds for this run
  // even when writing fails.
  Result<void> remember(const std::string& origin, const std::string& kind, Decision decision);

 private:
  Store(std::filesystem::path dir, Table table) : dir_(std::move(dir)), table_(std::move(table)) {}

  std::filesystem::path dir_;
  Table table_;
};

}  // namespace hv::site_permissions
