/*
 * Decodes the embedded PNG icon and makes it the default for the program's GTK windows; when the
 * asset is absent or does not decode, the default stays untouched.
 */
#include "shell/gtk/window_icon.h"

#include <gtk/gtk.h>

#include "embedded.h"
#include "shell/gtk/gobject_ptr.h"

namespace hv::shell::gtk {

void set_default_window_icon() {
  auto png = assets::embedded_file("icon_512.png");
  if (!png) return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  // A broken icon leaves the window with the toolkit's default icon.
  const bool loaded =
      loader && gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()), png->size(),
                                        nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!loaded) return;
  // The loader owns the pixbuf, so GTK must get it while the loader lives.
  gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

}  // namespace hv::shell::gtk
