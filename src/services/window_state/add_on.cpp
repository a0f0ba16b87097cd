/*
 * Builds the four shell hooks that carry window states from one run to the next. They share one
 * table: initialising replaces it whole, so that has to come before the first window; creation and
 * close requests then update single records, and exit refreshes those of live windows and writes
 * the file. The mutex stays held during the window calls too.
 */
#include "services/window_state/add_on.h"

#include <memory>
#include <mutex>
#include <utility>

#include "services/window_state/file.h"
#include "services/window_state/sync.h"

namespace hv::window_state {
namespace {

struct SharedTable {
  explicit SharedTable(StateFlags state_flags) : flags(state_flags) {}

  const StateFlags flags;
  std::mutex mutex;
  Table table;
};

void window_created(SharedTable& shared, shell::Window& window) {
  std::lock_guard lock(shared.mutex);
  // A failed request leaves the window as it was built.
  static_cast<void>(restore(window, shared.table, shared.flags));
  // Leaves a default record when restore failed before adding one, so that save, which walks only
  // the table, still captures this window.
  shared.table.try_emplace(window.label());
}

void close_requested(SharedTable& shared, shell::Window& window) {
  std::lock_guard lock(shared.mutex);
  auto found = shared.table.find(window.label());
  if (found != shared.table.end()) static_cast<void>(capture(window, found->second, shared.flags));
}

// Captures every live window, then writes the whole table; a window that
// cannot be read leaves the file as it was.
void save(SharedTable& shared, shell::App& app) {
  auto dir = app.app_config_dir();
  if (!dir) return;
  std::lock_guard lock(shared.mutex);
  for (auto& [label, record] : shared.table) {
    // A label without a live window keeps its record as it stands, so a window closed earlier is
    // still written.
    auto window = app.find_window(label);
    if (window && !capture(*window, record, shared.flags)) return;
  }
  static_cast<void>(save_table(*dir, shared.table));
}

}  // namespace

shell::AddOn make_window_state_add_on(StateFlags flags) {
  auto shared = std::make_shared<SharedTable>(flags);
  return shell::AddOn{
      .initialize =
          [shared](shell::App& app) {
            // Reads and decodes before locking, so the mutex is held only while the table is
            // replaced.
            auto table = load_table(app.app_config_dir());
            std::lock_guard lock(shared->mutex);
            shared->table = std::move(table);
          },
      .window_created = [shared](shell::App&, shell::Window& window) { window_created(*shared, window); },
      .close_requested = [shared](shell::Window& window) { close_requested(*shared, window); },
      .exit = [shared](shell::App& app) { save(*shared, app); },
  };
}

}  // namespace hv::window_state
