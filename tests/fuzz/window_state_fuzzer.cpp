// Feeds arbitrary bytes to the ".window-state" decoder. Whatever it accepts
// must encode to bytes that decode to the same table.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/window_state/codec.h"

namespace {

// Bitwise, so that a NaN read from the input compares equal to itself.
bool same_record(const hv::window_state::Record& a, const hv::window_state::Record& b) {
  return std::bit_cast<std::uint64_t>(a.width) == std::bit_cast<std::uint64_t>(b.width) &&
         std::bit_cast<std::uint64_t>(a.height) == std::bit_cast<std::uint64_t>(b.height) && a.x == b.x &&
         a.y == b.y && a.maximized == b.maximized && a.visible == b.visible && a.decorated == b.decorated &&
         a.fullscreen == b.fullscreen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::window_state;
  auto table = decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!table) return 0;
  auto again = decode(encode(*table));
  if (!again || again->size() != table->size()) std::abort();
  for (const auto& [label, record] : *table) {
    auto found = again->find(label);
    if (found == again->end() || !same_record(found->second, record)) std::abort();
  }
  return 0;
}
