#pragma once

// The boundary between C libraries (GTK, GLib, WebKit, libcurl) and the C++
// they call back: no exception may unwind through their frames.

#include <exception>
#include <type_traits>
#include <utility>

namespace hv {

// Warns "<what> failed: <why>" (base/warn.h).
void report_callback_failure(const char* what, const char* why) noexcept;

// Runs `body` and returns what it returns; an exception it throws is reported
// with `what` and a value-initialised result (FALSE, 0, null) is returned.
template <class Body>
std::invoke_result_t<Body> guard_callback(const char* what, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& error) {
    report_callback_failure(what, error.what());
  } catch (...) {
    report_callback_failure(what, "an unknown exception");
  }
  if constexpr (!std::is_void_v<std::invoke_result_t<Body>>) return {};
}

}  // namespace hv
