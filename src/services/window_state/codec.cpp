/*
 * Converts the window table to and from its byte form. encode appends raw values with put; decode
 * walks the input through a Reader, whose take calls yield nothing once too few bytes remain, and
 * returns an error at the first fault. Both functions must keep the same field order, since the
 * bytes carry no tags.
 */
#include "services/window_state/codec.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "base/utf8.h"

namespace hv::window_state {
namespace {

static_assert(std::endian::native == std::endian::little, "the file is written in the machine's byte order");

// An entry's bytes besides its label.
constexpr std::uint64_t kFixedEntrySize = 36;
// The count comes from the file: never reserve more than about a mebibyte of
// entries on its word alone.
constexpr std::uint64_t kMaxReservedEntries = 18724;

template <class T>
void put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t remaining() const { return bytes_.size() - offset_; }

  template <class T>
  std::optional<T> take() {
    if (remaining() < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes_.data() + offset_, sizeof(T));
    offset_ += sizeof(T);
    return value;
  }

  std::optional<std::string_view> take_bytes(std::uint64_t length) {
    // Compares with what is left instead of adding the length to the offset, so a huge length from
    // the file cannot wrap past the check.
    if (remaining() < length) return std::nullopt;
    auto taken = bytes_.substr(offset_, length);
    offset_ += length;
    return taken;
  }

  std::size_t offset() const { return offset_; }

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
};

// The offset reported is where the reader stopped, just after the last value taken, not where the
// entry starts.
Error invalid(const Reader& reader, std::uint64_t entry, const std::string& why) {
  return Error{"invalid window state: entry " + std::to_string(entry) + " at byte " +
               std::to_string(reader.offset()) + ": " + why};
}

}  // namespace

std::string encode(const Table& table) {
  std::string out;
  put<std::uint64_t>(out, table.size());
  for (const auto& [label, record] : table) {
    put<std::uint64_t>(out, label.size());
    out += label;
    put(out, record.width);
    put(out, record.height);
    put(out, record.x);
    put(out, record.y);
    put<std::uint8_t>(out, record.maximized);
    put<std::uint8_t>(out, record.visible);
    put<std::uint8_t>(out, record.decorated);
    put<std::uint8_t>(out, record.fullscreen);
  }
  return out;
}

Result<Table> decode(std::string_view bytes) {
  Reader reader(bytes);
  auto count = reader.take<std::uint64_t>();
  if (!count)
    return Error{"invalid window state: " + std::to_string(bytes.size()) + " bytes hold no entry count"};

  Table table;
  // The smallest of three bounds: 100 bytes claiming 1000000 entries leave 92 after the count, and
  // 92 / 36 = 2, so room for two is reserved. A count beyond the data then fails in the loop at
  // the first entry that is cut short.
  table.reserve(std::min({*count, kMaxReservedEntries, reader.remaining() / kFixedEntrySize}));
  for (std::uint64_t entry = 0; entry < *count; ++entry) {
    auto length = reader.take<std::uint64_t>();
    if (!length) return invalid(reader, entry, "cut short before the label length");
    auto label = reader.take_bytes(*length);
    if (!label)
      return invalid(reader, entry, "label length " + std::to_string(*length) + " runs past the end");
    if (!is_valid_utf8(*label)) return invalid(reader, entry, "label is not UTF-8");

    Record record;
    auto width = reader.take<double>();
    auto height = reader.take<double>();
    auto x = reader.take<std::int32_t>();
    auto y = reader.take<std::int32_t>();
    // A failed take does not move the offset, so a smaller field after it may still succeed;
    // testing all four together rejects the entry either way.
    if (!width || !height || !x || !y) return invalid(reader, entry, "cut short in the size or position");
    record.width = *width;
    record.height = *height;
    record.x = *x;
    record.y = *y;
    for (bool* flag : {&record.maximized, &record.visible, &record.decorated, &record.fullscreen}) {
      auto byte = reader.take<std::uint8_t>();
      if (!byte) return invalid(reader, entry, "cut short in the flags");
      if (*byte > 1)
        return invalid(reader, entry, "flag byte " + std::to_string(*byte) + " is neither 0 nor 1");
      *flag = *byte == 1;
    }
    // The label is a view into the input bytes, so the table takes its own copy.
    table.insert_or_assign(std::string(*label), record);
  }
  return table;
}

}  // namespace hv::window_state
