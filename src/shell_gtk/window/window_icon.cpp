#include "shell_gtk/window/window_icon.h"

#include <gtk/gtk.h>

#include <string_view>

#include "base/embedded.h"
#include "shell_gtk/gobject_ptr.h"

HV_DECLARE_EMBEDDED_FILES(hv::window_icons)

namespace hv::shell::gtk {
namespace {

// The image of one embedded PNG file, or null when it is broken.
GdkPixbuf* decoded_icon(std::string_view png) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  const bool loaded = loader &&
                      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()),
                                              png.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader.get(), nullptr);
  return loaded ? retain(gdk_pixbuf_loader_get_pixbuf(loader.get())).release() : nullptr;
}

}  // namespace

void set_default_window_icon() {
  // Scaled at build time: decoding the large image and scaling it took about
  // ten times as long, on every start.
  GList* icons = nullptr;
  // The sizes the build embedded (HARBOVANE_WINDOW_ICON_SIZES), largest first.
  for (const auto& file : window_icons::embedded_files()) {
    if (GdkPixbuf* icon = decoded_icon(file.second)) icons = g_list_append(icons, icon);
  }
  // Without any, the windows keep the toolkit's default icon.
  if (icons) gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace hv::shell::gtk
