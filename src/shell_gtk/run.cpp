#include "shell_gtk/run.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <utility>

#include "shell_gtk/application.h"

namespace hv::shell::gtk {

Result<void> run(ApplicationParts parts, Context context) {
  // The program name names WebKit's and GLib's per-application folders.
  g_set_prgname(context.settings.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display (is DISPLAY set?)"};
  Application application(std::move(parts), std::move(context));
  application.run();
  return {};
}

}  // namespace hv::shell::gtk
