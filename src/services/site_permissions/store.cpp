/*
 * Remembers the user's permission answers in a table held in memory and mirrored in a JSON file.
 * open fills the table once, lookups then read memory alone, and remember changes the table before
 * it writes the whole of it out again. The methods take no lock, so threads that share a store
 * must take turns.
 */
#include "services/site_permissions/store.h"

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "services/atomic_file.h"

namespace hv::site_permissions {
namespace {

// The reader and the writer share these two words, so what encode writes, decode accepts.
constexpr std::string_view kAllow = "allow";
constexpr std::string_view kDeny = "deny";

void read_kinds(json::Reader& reader, std::map<std::string, Decision, std::less<>>& kinds) {
  if (!reader.begin_object("an object of permission kinds")) return;
  json::Key key;
  while (reader.next_key(key)) {
    std::string kind(key.name);
    // Does not return at once: the check after the value is read ends the function for a duplicate
    // and a bad value alike.
    if (kinds.count(kind) != 0) reader.fail("duplicate kind `" + kind + "`", key.end);
    auto value = reader.read_string();
    if (reader.failed()) return;
    // Must come before the choice below, which would turn any other word into Deny.
    if (value != kAllow && value != kDeny) {
      reader.fail("invalid decision `" + value + "`, expected `allow` or `deny`", reader.offset());
      return;
    }
    kinds.emplace(std::move(kind), value == kAllow ? Decision::Allow : Decision::Deny);
  }
}

void read_table(json::Reader& reader, Table& table) {
  if (!reader.begin_object("an object of origins")) return;
  json::Key key;
  while (reader.next_key(key)) {
    std::string origin(key.name);
    // Has to precede `table[origin]`, which creates the entry and would make each origin look like
    // a duplicate.
    if (table.count(origin) != 0) reader.fail("duplicate origin `" + origin + "`", key.end);
    read_kinds(reader, table[origin]);
  }
}

}  // namespace

// The maps are sorted, so equal tables give equal text: "camera" comes before "notifications"
// whichever was answered first. An empty table becomes "{}" and a line break.
std::string encode(const Table& table) {
  std::string out = "{";
  const char* origin_separator = "\n  ";
  for (const auto& [origin, kinds] : table) {
    out += origin_separator;
    origin_separator = ",\n  ";
    out += json::quoted(origin);
    out += ": {";
    const char* kind_separator = "";
    for (const auto& [kind, decision] : kinds) {
      out += kind_separator;
      kind_separator = ", ";
      out += json::quoted(kind);
      out += ": ";
      out += json::quoted(decision == Decision::Allow ? kAllow : kDeny);
    }
    out += "}";
  }
  out += table.empty() ? "}\n" : "\n}\n";
  return out;
}

Result<Table> decode(std::string_view text) { return json::decode<Table>(text, read_table); }

Store Store::open(std::filesystem::path dir, const std::function<void(const std::string&)>& warn) {
  auto read = read_state_file(dir / kFileName, decode,
                              {.unreadable = "The permission answers",
                               .file = "The permission file",
                               .consequence = "every site will be asked again"},
                              warn);
  // Without a readable file the table starts empty, and the next remember writes a file with the
  // new answer alone.
  return Store(std::move(dir), read ? std::move(read->value) : Table{});
}

// An empty result means that no answer is stored, which differs from Deny. Looking up with find
// rather than [] adds no empty origin that encode would then write.
std::optional<Decision> Store::find(std::string_view origin, std::string_view kind) const {
  auto kinds = table_.find(origin);
  if (kinds == table_.end()) return std::nullopt;
  auto found = kinds->second.find(kind);
  if (found == kinds->second.end()) return std::nullopt;
  return found->second;
}

std::vector<std::pair<std::string, Decision>> Store::all_of(std::string_view kind) const {
  std::vector<std::pair<std::string, Decision>> found;
  for (const auto& [origin, kinds] : table_) {
    if (auto decision = kinds.find(kind); decision != kinds.end())
      found.emplace_back(origin, decision->second);
  }
  return found;
}

Result<void> Store::remember(const std::string& origin, const std::string& kind, Decision decision) {
  // A later answer replaces the earlier one. The change stays if the write fails, and as the whole
  // table is written each time, the next write that succeeds saves it too.
  table_[origin][kind] = decision;
  return replace_file(dir_, kFileName, encode(table_));
}

}  // namespace hv::site_permissions
