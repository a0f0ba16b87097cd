#pragma once

// SIGINT, SIGTERM and SIGHUP end the program in order, as a quit would.

#include <glib.h>

#include <array>
#include <functional>

namespace hv::shell::gtk {

class ExitSignals {
 public:
  // Calls `on_signal` on the main loop when one of the signals arrives.
  explicit ExitSignals(std::function<void()> on_signal);
  ~ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

 private:
  static gboolean signal_cb(gpointer self);

  std::function<void()> on_signal_;
  std::array<guint, 3> sources_{};
};

}  // namespace hv::shell::gtk
