#pragma once

// The names downloads are saved under.

#include <string>
#include <string_view>

namespace hv {

// The first free path among `path`, then the same name with a counter before
// its extension (report.pdf, report-1.pdf, ...). Creates nothing.
std::string check_file_or_append(const std::string& path);

// The name a file from a page is saved under: only its final component, so
// that it lands directly in the Downloads directory. A name that has none, or
// one that the file system cannot hold, is replaced by a plain default; one
// too long for it is shortened, keeping its extension.
std::string safe_file_name(std::string_view name);

}  // namespace hv
