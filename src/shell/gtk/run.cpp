// The shell's entry point: ApplicationBuilder::run on GTK and WebKitGTK.

#include <glib.h>
#include <gtk/gtk.h>

#include <utility>

#include "shell/builder.h"
#include "shell/gtk/application.h"

namespace hv::shell {

Result<void> ApplicationBuilder::run(Context context) {
  // The program name names WebKit's and GLib's per-application folders.
  g_set_prgname(context.settings.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display (is DISPLAY set?)"};
  gtk::Application application(std::move(parts_), std::move(context));
  application.run();
  return {};
}

}  // namespace hv::shell
