#include "shell_gtk/window_icon.h"

#include <gtk/gtk.h>

#include "base/embedded.h"
#include "shell_gtk/gobject_ptr.h"

HV_DECLARE_EMBEDDED_FILES(hv::assets)

namespace hv::shell::gtk {
namespace {

// Window managers and task bars pick the size they show from this list.
// Larger sizes are left out: GDK takes longer to hand one 256-pixel icon to
// the window manager than all of these together, which would slow every
// start, and larger renderings come from the installed theme icons.
constexpr int kIconSizes[] = {128, 64, 48, 32, 16};

}  // namespace

void set_default_window_icon() {
  auto png = assets::embedded_file("icon_512.png");
  if (!png) return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  // A broken icon leaves the window with the toolkit's default icon.
  const bool loaded = loader &&
                      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()),
                                              png->size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!loaded) return;
  GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get());
  GList* icons = nullptr;
  for (int size : kIconSizes) {
    icons = g_list_append(icons, gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR));
  }
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace hv::shell::gtk
