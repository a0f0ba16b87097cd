/*
 * Prints a record on one line, such as "{800x600 at 100,-20 visible decorated}"; GoogleTest finds
 * the function because it shares the namespace of Record.
 */
#pragma once

// Readable records in test failures.

#include <ostream>

#include "services/window_state/record.h"

namespace hv::window_state {

inline void PrintTo(const Record& record, std::ostream* out) {
  *out << "{" << record.width << "x" << record.height << " at " << record.x << "," << record.y
       << (record.maximized ? " maximized" : "") << (record.visible ? " visible" : "")
       << (record.decorated ? " decorated" : "") << (record.fullscreen ? " fullscreen" : "") << "}";
}

}  // namespace hv::window_state
