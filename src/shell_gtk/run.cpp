#include "shell_gtk/run.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <utility>

#include "shell_gtk/application.h"
#include "shell_gtk/desktop/open_outside.h"
#include "shell_gtk/desktop/single_instance.h"
#include "shell_gtk/web/sandbox.h"

namespace hv::shell::gtk {
namespace {

// How long a launch waits for the running instance to answer.
constexpr std::chrono::seconds kAnswerWait{5};

}  // namespace

Result<void> run(ApplicationParts parts, Context context) {
  // GTK gives the program name to every window as its Wayland app_id (and
  // X11 instance name): the desktop entry's name ties the window to its
  // launcher and icon. The folders keep the bundle identifier: they are
  // named from it explicitly (shell_gtk/paths.h).
  g_set_prgname(
      (context.application_id.empty() ? context.settings.identifier : context.application_id).c_str());
  Instance instance;
  if (!context.application_id.empty()) {
    // Before the display opens: a second launch only has to pass the request on.
    auto claimed = claim_instance(context.application_id, kAnswerWait, context.open_address);
    if (!claimed) return claimed.error();
    if (claimed->forwarded) return {};
    instance = std::move(*claimed);
  }
  // Answered while the display opens and the application is assembled.
  start_sandbox_probe();
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display (is DISPLAY set?)"};
  // The window class names the desktop entry, so launchers and task bars
  // match the window to its entry and icon. Set after GTK's initialisation,
  // which makes a class of its own from the program name.
  if (!context.application_id.empty()) gdk_set_program_class(context.application_id.c_str());
  Application application(std::move(parts), std::move(context), std::move(instance.application));
  application.run();
  return {};
}

Result<void> hand_to_desktop(const std::string& url) {
  auto address = outside_address(url);
  if (!address) return address.error();
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(address->c_str(), nullptr, &error)) {
    return Error{"can't open " + *address + " outside: " + error->message};
  }
  return {};
}

}  // namespace hv::shell::gtk
