/*
 * Packs named pieces of data into one block of fixed size and reads them back. The block is a
 * header (magic, format, capacity, used bytes, entry count), then each entry as two lengths, name
 * and data, then zero padding. unpack() checks every size before using it and gives an error on
 * the first mismatch, so the two functions must change together.
 */
#include "base/config_section.h"

#include <cstdint>

namespace hv::config_section {
namespace {

// Low byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void put_u32(std::string& out, std::size_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The 32-bit number at `at`, which the caller has checked is in `text`.
std::uint32_t get_u32(std::string_view text, std::size_t at) {
  std::uint32_t value = 0;
  // Without the unsigned char step, a byte from 0x80 up could be sign-extended and spoil the
  // higher bits.
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
  return value;
}

}  // namespace

Result<std::string> pack(std::span<const std::pair<std::string, std::string>> entries, std::size_t capacity) {
  std::string body;
  for (const auto& [name, data] : entries) {
    put_u32(body, name.size());
    put_u32(body, data.size());
    body += name;
    body += data;
  }
  if (kHeaderSize + body.size() > capacity) {
    return Error{"the configuration takes " + std::to_string(kHeaderSize + body.size()) +
                 " bytes; the program file has room for " + std::to_string(capacity)};
  }
  std::string section(kMagic);
  put_u32(section, kFormat);
  put_u32(section, capacity);
  put_u32(section, body.size());
  put_u32(section, entries.size());
  section += body;
  // The padding is needed: unpack() refuses a section whose size differs from the capacity in its
  // header.
  section.resize(capacity, '\0');
  return section;
}

Result<std::vector<Entry>> unpack(std::string_view section) {
  if (section.size() < kHeaderSize || section.substr(0, kMagic.size()) != kMagic) {
    return Error{"it does not begin with the configuration's header"};
  }
  if (const auto format = get_u32(section, 16); format != kFormat) {
    return Error{"its format is " + std::to_string(format) + ", not " + std::to_string(kFormat)};
  }
  const std::size_t capacity = get_u32(section, 20), used = get_u32(section, 24),
                    count = get_u32(section, 28);
  // The first test makes capacity the real size, at least kHeaderSize, so the subtraction cannot
  // wrap.
  if (capacity != section.size() || used > capacity - kHeaderSize) {
    return Error{"its header gives sizes that do not fit the section"};
  }
  const auto body = section.substr(kHeaderSize, used);
  std::vector<Entry> entries;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (body.size() - at < 8) return Error{"entry " + std::to_string(i) + " is cut short"};
    const std::size_t name_size = get_u32(body, at), data_size = get_u32(body, at + 4);
    at += 8;
    // Subtracting from what is left avoids a sum that could overflow. With 12 bytes left, a name
    // of 5 leaves 7, so data of 8 is refused.
    if (name_size > body.size() - at || data_size > body.size() - at - name_size) {
      return Error{"entry " + std::to_string(i) + " is cut short"};
    }
    entries.emplace_back(body.substr(at, name_size), body.substr(at + name_size, data_size));
    at += name_size + data_size;
  }
  if (at != body.size()) return Error{"it holds bytes after its last entry"};
  return entries;
}

}  // namespace hv::config_section
