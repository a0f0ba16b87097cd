#include "shell_gtk/main_thread.h"

#include <glib.h>

#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {

void post_to_main(std::function<void()> task) {
  // g_main_context_invoke would run at once on the main thread and jump the
  // queue; an idle source at one priority keeps the order of posting.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guard_callback("a task on the main thread", *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace hv::shell::gtk
