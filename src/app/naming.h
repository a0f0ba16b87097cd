#pragma once

// The names downloads are saved under.

#include <string>
#include <string_view>

namespace hv {

// The first free path among `path`, then the same name with a counter before
// its extension (report.pdf, report-1.pdf, ...), shortened where the counter
// would make the name too long. Creates nothing. A burst of calls for one
// name costs time in proportion to the burst, not its square.
std::string check_file_or_append(const std::string& path);

// The name a file from a page is saved under: only its final component, so
// that it lands directly in the Downloads directory; without leading dots;
// control characters and marks that reorder text replaced by "_"; shortened
// to 255 bytes keeping its extension. A name with nothing left is "download".
std::string safe_file_name(std::string_view name);

}  // namespace hv
