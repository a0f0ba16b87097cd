#include "shell_gtk/exit_signals.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {

ExitSignals::ExitSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
  const std::array<int, 3> signals{SIGINT, SIGTERM, SIGHUP};
  for (std::size_t index = 0; index < signals.size(); ++index) {
    // At the priority of the display's events, ahead of WebKit's page
    // messages and idle work, which may keep coming without end; not above
    // it: GDK's Wayland source, outranked by a source that turns ready while
    // it polls, keeps a read pending, and the next flush of the display hangs.
    sources_[index] = g_unix_signal_add_full(G_PRIORITY_DEFAULT, signals[index], signal_cb, this, nullptr);
  }
}

ExitSignals::~ExitSignals() {
  for (guint source : sources_) {
    if (source != 0) g_source_remove(source);
  }
}

gboolean ExitSignals::signal_cb(gpointer self) {
  guard_callback("quitting on a signal", static_cast<ExitSignals*>(self)->on_signal_);
  // Keeps the source installed, so a repeated signal runs the callback again until the destructor
  // removes it.
  return G_SOURCE_CONTINUE;
}

}  // namespace hv::shell::gtk
