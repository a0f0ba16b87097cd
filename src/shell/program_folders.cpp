/*
 * Builds the ordered candidate folders by path arithmetic alone, without checking that they exist.
 */
#include "shell/program_folders.h"

namespace hv::shell {

std::vector<std::filesystem::path> program_folders(const std::filesystem::path& program,
                                                   std::string_view kind) {
  const auto folder = program.parent_path();
  // For /usr/bin/app and "modules", the third entry becomes /usr/lib/app/modules.
  return {folder / kind, (folder / HARBOVANE_LIBRARY_FROM_PROGRAM / kind).lexically_normal(),
          (folder / ".." / "lib" / program.filename() / kind).lexically_normal(),
          std::filesystem::path(HARBOVANE_LIBRARY_INSTALLED) / kind};
}

}  // namespace hv::shell
