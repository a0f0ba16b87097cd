/*
 * Decodes the source image once and scales each theme size from that original, not from another
 * size; the first failure ends the run and leaves the sizes already written on disk.
 */
#include "tools/icon_theme.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <system_error>

namespace hv::tools {

Result<void> write_theme_icons(const std::filesystem::path& source, const std::filesystem::path& icons_dir,
                               std::string_view name) {
  // One error variable serves every call: each failure returns at once, so it is still null at the
  // next call, as GLib requires, and g_autoptr frees it on return.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) image = gdk_pixbuf_new_from_file(source.c_str(), &error);
  if (!image) return Error{"cannot read the icon " + source.string() + ": " + error->message};
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  if (width != height) {
    return Error{"the icon " + source.string() + " is " + std::to_string(width) + " by " +
                 std::to_string(height) + " pixels; it must be square"};
  }
  for (int size : kThemeIconSizes) {
    const auto dir = icons_dir / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made) return Error{"cannot create " + dir.string() + ": " + made.message()};
    g_autoptr(GdkPixbuf) scaled = gdk_pixbuf_scale_simple(image, size, size, GDK_INTERP_HYPER);
    // The scaler returns null when memory runs out and sets no GError, so this message cannot
    // quote one.
    if (!scaled)
      return Error{"cannot scale the icon " + source.string() + " to " + std::to_string(size) + " pixels"};
    const auto file = dir / (std::string(name) + ".png");
    if (!gdk_pixbuf_save(scaled, file.c_str(), "png", &error, nullptr)) {
      return Error{"cannot write " + file.string() + ": " + error->message};
    }
  }
  return {};
}

}  // namespace hv::tools
