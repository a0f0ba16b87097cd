// The program's configuration and window icons, read from the section of the
// program file that holds them (src/base/config_section.h): the build fills
// it, and harbovane-new-app refills it in another site's copy of the program.

#include <string>
#include <string_view>
#include <vector>

#include "base/config_section.h"
#include "base/embedded.h"
#include "base/fatal.h"

HV_DECLARE_EMBEDDED_FILES(hv::config_files)
HV_DECLARE_EMBEDDED_FILES(hv::window_icons)

extern "C" const unsigned char harbovane_config_section[hv::config_section::kCapacity];

namespace hv {
namespace {

constexpr std::string_view kWindowIconPrefix = "window_icon/";

const std::vector<config_section::Entry>& section_entries() {
  static const std::vector<config_section::Entry> entries = [] {
    const unsigned char* section = harbovane_config_section;
    // The bytes change after linking: the compiler must not read them from
    // the initializer it saw.
    asm("" : "+r"(section));
    auto unpacked =
        config_section::unpack({reinterpret_cast<const char*>(section), config_section::kCapacity});
    if (!unpacked) fatal("The program file's configuration is damaged: " + unpacked.error().message);
    return std::move(unpacked).value();
  }();
  return entries;
}

// The section's entries whose names begin with `prefix`, named without it.
std::vector<std::pair<std::string_view, std::string_view>> entries_under(std::string_view prefix,
                                                                         bool in_folders) {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (const auto& [name, data] : section_entries()) {
    if (!name.starts_with(prefix)) continue;
    const auto rest = name.substr(prefix.size());
    if (in_folders || rest.find('/') == std::string_view::npos) out.emplace_back(rest, data);
  }
  return out;
}

const std::vector<std::pair<std::string_view, std::string_view>>& config_entries() {
  static const auto entries = entries_under("", false);
  return entries;
}

const std::vector<std::pair<std::string_view, std::string_view>>& icon_entries() {
  static const auto entries = entries_under(kWindowIconPrefix, true);
  return entries;
}

std::optional<std::string_view> find(
    const std::vector<std::pair<std::string_view, std::string_view>>& entries, std::string_view name) {
  for (const auto& [file_name, data] : entries) {
    if (file_name == name) return data;
  }
  return std::nullopt;
}

}  // namespace

namespace config_files {
std::optional<std::string_view> embedded_file(std::string_view name) { return find(config_entries(), name); }
std::span<const std::pair<std::string_view, std::string_view>> embedded_files() { return config_entries(); }
}  // namespace config_files

namespace window_icons {
std::optional<std::string_view> embedded_file(std::string_view name) { return find(icon_entries(), name); }
std::span<const std::pair<std::string_view, std::string_view>> embedded_files() { return icon_entries(); }
}  // namespace window_icons

}  // namespace hv
