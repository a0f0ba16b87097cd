#pragma once

// The ".window-state" file format: little-endian, an unsigned 64-bit entry
// count, then per entry the label's byte length (unsigned 64-bit), the UTF-8
// label, width and height (binary64), x and y (signed 32-bit) and the bytes
// maximized, visible, decorated and fullscreen (0 or 1). No header, no
// checksum; the file is exactly the table.

#include <string>
#include <string_view>

#include "base/result.h"
#include "services/window_state/record.h"

namespace hv::window_state {

// The file's bytes for the table, entries in the table's iteration order.
std::string encode(const Table& table);

// The table the bytes hold. Any fault makes the whole file invalid: a boolean
// byte other than 0 or 1, a label that is not UTF-8, a length or count that
// runs past the data. A label that occurs twice keeps its later record; bytes
// after the last entry are ignored.
Result<Table> decode(std::string_view bytes);

}  // namespace hv::window_state
