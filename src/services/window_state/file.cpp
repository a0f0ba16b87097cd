/*
 * Joins the codec to the disk: loading turns a failure at any step into an empty table, while
 * saving hands the result of the file replacement back to the caller.
 */
#include "services/window_state/file.h"

#include <utility>

#include "services/atomic_file.h"
#include "services/window_state/codec.h"

namespace hv::window_state {

Table load_table(const std::optional<std::filesystem::path>& dir) {
  if (!dir) return {};
  auto bytes = read_whole_file(*dir / kFileName);
  if (!bytes) return {};
  auto table = decode(*bytes);
  if (!table) return {};
  return std::move(*table);
}

Result<void> save_table(const std::filesystem::path& dir, const Table& table) {
  return replace_file(dir, kFileName, encode(table));
}

}  // namespace hv::window_state
