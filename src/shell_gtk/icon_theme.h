#pragma once

// The application's icon in the desktop's icon theme, at the sizes launchers,
// menus and task bars ask for, scaled at build time.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace hv::shell::gtk {

// The hicolor sizes written, in pixels.
inline constexpr int kThemeIconSizes[] = {16, 32, 48, 64, 128, 256, 512};

// The sizes the program embeds for its windows' icon, largest first; window
// managers and task bars pick from these. Larger sizes are left out: GDK
// takes longer to hand one 256-pixel icon to the window manager than all of
// these together, which would slow every start, and larger renderings come
// from the theme icons.
inline constexpr int kWindowIconSizes[] = {128, 64, 48, 32, 16};

// Reads the square image `source` and writes it, scaled by gdk-pixbuf, as
// `<icons_dir>/hicolor/<N>x<N>/apps/<name>.png` for every size. Fails, naming
// the file, when it is not an image gdk-pixbuf can read or not square.
Result<void> write_theme_icons(const std::filesystem::path& source, const std::filesystem::path& icons_dir,
                               std::string_view name);

}  // namespace hv::shell::gtk
