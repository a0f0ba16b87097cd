#include "shell/page_zoom.h"

#include <algorithm>

namespace hv::shell {
namespace {

constexpr double kNatural = 1.0;
constexpr double kSmallest = 0.3;
constexpr double kLargest = 2.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double page_zoom_level(std::string_view stored) {
  if (stored.size() < 2 || stored.back() != '%') return kNatural;
  const std::string_view number = stored.substr(0, stored.size() - 1);
  const std::size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : number.substr(point + 1);
  if (whole.empty() || !std::ranges::all_of(whole, is_digit)) return kNatural;
  if (point != std::string_view::npos && (fraction.empty() || !std::ranges::all_of(fraction, is_digit)))
    return kNatural;
  double percent = 0;
  for (char digit : whole) percent = percent * 10 + (digit - '0');
  double scale = 0.1;
  for (char digit : fraction) {
    percent += (digit - '0') * scale;
    scale /= 10;
  }
  return std::clamp(percent / 100, kSmallest, kLargest);
}

}  // namespace hv::shell
