#include "app/naming.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace hv {
namespace {

// File systems hold names of up to 255 bytes; this leaves room for the
// counter that check_file_or_append may add ("-4294967295").
constexpr std::size_t kLongestName = 255 - 11;
constexpr std::size_t kLongestExtension = 32;

// The number after a stem's last "-", when that text is one or more decimal
// digits, optionally after one "+", with a value the counter can advance
// from. A suffix holding the counter's largest value, 4294967295, is not
// advanced (there is no next number); the name gets a fresh "-1" instead.
std::optional<std::uint32_t> counter_suffix(std::string_view stem, std::size_t dash) {
  std::string_view digits = stem.substr(dash + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return value;
}

// The next candidate's file name: the stem's counter advanced, or "-1"
// appended to a stem that has none; the extension is put back unchanged.
std::string next_file_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  bool has_extension = dot != std::string_view::npos && dot != 0;
  std::string_view stem = has_extension ? name.substr(0, dot) : name;
  std::string_view extension = has_extension ? name.substr(dot + 1) : std::string_view();

  std::string next;
  std::size_t dash = stem.rfind('-');
  std::optional<std::uint32_t> counter =
      dash == std::string_view::npos ? std::nullopt : counter_suffix(stem, dash);
  if (counter) {
    next.append(stem.substr(0, dash)).append("-").append(std::to_string(*counter + 1));
  } else {
    next.append(stem).append("-1");
  }
  if (has_extension) next.append(".").append(extension);
  return next;
}

}  // namespace

std::string check_file_or_append(const std::string& path) {
  std::string candidate = path;
  // A symbolic link counts as taken even when it leads nowhere: writing
  // through it would put the file outside the chosen directory.
  struct stat status;
  while (::lstat(candidate.c_str(), &status) == 0) {
    std::size_t slash = candidate.rfind('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    candidate =
        candidate.substr(0, name_start) + next_file_name(std::string_view(candidate).substr(name_start));
  }
  return candidate;
}

std::string safe_file_name(std::string_view name) {
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
    return "download";
  }
  if (name.size() <= kLongestName) return std::string(name);
  // Too long for the file system: the stem is cut at a character boundary
  // and the extension kept, unless the extension is itself most of the name.
  std::size_t dot = name.rfind('.');
  std::string_view extension =
      dot != std::string_view::npos && dot != 0 && name.size() - dot <= kLongestExtension
          ? name.substr(dot)
          : std::string_view();
  std::size_t cut = kLongestName - extension.size();
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)).append(extension);
}

}  // namespace hv
