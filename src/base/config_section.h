#pragma once

// The program's configuration as the program file carries it: the documents
// of config/, the product identity and the window icon, packed into a section
// of fixed capacity that the build reserves, so that another site's app is a
// copy of the program with other bytes there (harbovane-new-app), and nothing
// is read from disk at run time.
//
// Layout, little-endian: the 16-byte magic, then the format, the capacity
// (the whole section, header included), the bytes of entries used and their
// count, each a 32-bit number; then each entry: its name's length, its data's
// length (32-bit numbers), its name, its data. Zeros fill the rest.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace hv::config_section {

// The ELF section's name, which is also what the tool looks for.
inline constexpr std::string_view kSectionName = "harbovane_config";
inline constexpr std::string_view kMagic = "harbovane-config";
inline constexpr std::uint32_t kFormat = 1;
inline constexpr std::size_t kHeaderSize = 32;
// Room for the documents, the window icons, and a site's own styles and icon.
inline constexpr std::size_t kCapacity = 256 * 1024;

using Entry = std::pair<std::string_view, std::string_view>;

// The section holding `entries`, `capacity` bytes long, or why they do not fit.
Result<std::string> pack(std::span<const std::pair<std::string, std::string>> entries,
                         std::size_t capacity = kCapacity);
// The entries of a section, which stay views into `section`; or what is wrong
// with it.
Result<std::vector<Entry>> unpack(std::string_view section);

}  // namespace hv::config_section
