#include "shell/page_zoom.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace hv::shell {
namespace {

constexpr double kNatural = 1.0;
constexpr double kSmallest = 0.3;
constexpr double kLargest = 2.0;

bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

double page_zoom_level(std::string_view stored) {
  if (stored.size() < 2 || stored.back() != '%') return kNatural;
  const std::string_view number = stored.substr(0, stored.size() - 1);
  // Digits with at most one point between digits: no sign, exponent or name
  // such as "inf", which a number reader would take.
  const std::size_t point = number.find('.');
  if (!is_digits(number.substr(0, point)) ||
      (point != std::string_view::npos && !is_digits(number.substr(point + 1))))
    return kNatural;
  double percent = 0;
  // Too many digits for a double is a zoom beyond any bound.
  if (std::from_chars(number.data(), number.data() + number.size(), percent).ec != std::errc{})
    return kLargest;
  return std::clamp(percent / 100, kSmallest, kLargest);
}

}  // namespace hv::shell
