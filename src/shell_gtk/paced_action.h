#pragma once

// An action that follows changes which may come in floods, run on the main
// loop at the pace of shell/pace.h: at once for a first change, then at most
// once per interval, always for the last change.

#include <glib.h>

#include <chrono>
#include <functional>

#include "shell/pace.h"

namespace hv::shell::gtk {

class PacedAction {
 public:
  // `action` reads the state it carries out when it runs; an exception it
  // throws is reported as a failure of `what`.
  PacedAction(std::chrono::milliseconds interval, const char* what, std::function<void()> action);
  ~PacedAction();
  PacedAction(const PacedAction&) = delete;
  PacedAction& operator=(const PacedAction&) = delete;

  // Something the action carries changed (main thread).
  void changed();

 private:
  static gboolean due_cb(gpointer self);
  void run();

  Pace pace_;
  const char* what_;
  std::function<void()> action_;
  guint timer_ = 0;
};

}  // namespace hv::shell::gtk
