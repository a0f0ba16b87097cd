#pragma once

// A program file of harbovane and the configuration section it carries
// (src/base/config_section.h): read, and written as a copy with another
// configuration. Nothing else of the file changes, so no compiler or linker
// is needed to make another site's app.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config_section.h"
#include "base/result.h"

namespace hv::tools {

class ProgramFile {
 public:
  // Reads `path` and finds its configuration section; fails, naming the file,
  // when it is no program of harbovane's or its section is damaged.
  static Result<ProgramFile> read(const std::filesystem::path& path);

  // The section's entries, as views into this object.
  const std::vector<config_section::Entry>& entries() const { return entries_; }
  // An entry's data by name, or none.
  std::optional<std::string_view> entry(std::string_view name) const;
  std::size_t capacity() const { return section_size_; }
  const std::filesystem::path& path() const { return path_; }

  // Writes a copy of the program with `section` (exactly capacity() bytes, as
  // config_section::pack made it) in place of its own, executable, to
  // `path`, which must not exist yet.
  Result<void> write_copy(const std::string& section, const std::filesystem::path& path) const;

 private:
  ProgramFile() = default;

  std::filesystem::path path_;
  std::string bytes_;
  std::size_t section_offset_ = 0;
  std::size_t section_size_ = 0;
  std::vector<config_section::Entry> entries_;
};

}  // namespace hv::tools
