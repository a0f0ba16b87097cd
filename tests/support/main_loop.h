#pragma once

// Waiting for the real web view in tests that drive GTK themselves.

#include <glib.h>

#include <chrono>
#include <thread>

namespace hv::test {

// Runs the main loop until `done` holds. Gives up after 20 s and returns
// false, so that a broken test fails instead of hanging; not a speed check.
template <class Done>
bool run_main_loop_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace hv::test
