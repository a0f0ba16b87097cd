/*
 * Lists where the web process extension may lie, by path arithmetic alone.
 */
#include "shell/web_extension_folders.h"

namespace hv::shell {

std::vector<std::filesystem::path> web_extension_folders(const std::filesystem::path& program) {
  const auto folder = program.parent_path();
  // For /opt/x/bin/app the third entry becomes /opt/x/lib/app/web-extensions.
  return {folder / "web-extensions", (folder / HARBOVANE_WEB_EXTENSIONS_FROM_PROGRAM).lexically_normal(),
          (folder / ".." / "lib" / program.filename() / "web-extensions").lexically_normal(),
          HARBOVANE_WEB_EXTENSIONS_INSTALLED};
}

}  // namespace hv::shell
