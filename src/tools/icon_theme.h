#pragma once

// The application's icon in the desktop's icon theme, at the sizes launchers,
// menus and task bars ask for, scaled at build time.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace hv::tools {

// The hicolor sizes written, in pixels.
inline constexpr int kThemeIconSizes[] = {16, 32, 48, 64, 128, 256, 512};

// Reads the square image `source` and writes it, scaled by gdk-pixbuf, as
// `<icons_dir>/hicolor/<N>x<N>/apps/<name>.png` for every size. Fails, naming
// the file, when it is not an image gdk-pixbuf can read or not square.
Result<void> write_theme_icons(const std::filesystem::path& source, const std::filesystem::path& icons_dir,
                               std::string_view name);

}  // namespace hv::tools
