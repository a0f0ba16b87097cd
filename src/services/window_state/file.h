#pragma once

// The ".window-state" file in the application's configuration directory.

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "services/window_state/record.h"

namespace hv::window_state {

inline constexpr const char* kFileName = ".window-state";

// The table saved in `dir`; empty when there is no directory, or the file is
// missing, unreadable or invalid in any way.
Table load_table(const std::optional<std::filesystem::path>& dir);

// Writes the table into `dir`, creating it with any missing parents. The file
// is replaced in one step, so a failure leaves the previous one whole.
Result<void> save_table(const std::filesystem::path& dir, const Table& table);

}  // namespace hv::window_state
