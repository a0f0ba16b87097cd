#pragma once

// The window's transfer indicator: a small native panel at the bottom right,
// under the web view, that lists the running transfers, each with its name,
// its progress (percent, or bytes when the size is unknown) and a Cancel
// button. It takes its own room, so that it covers nothing of the page, the
// page's notices in its corner least of all. A transfer is listed once it has
// run for about a second and leaves the list when it ends; a few are listed
// at most, the others counted ("and 3 more"). The panel redraws four times a
// second and hides while the list is empty.

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/transfer.h"

namespace hv::shell::gtk {

// One transfer's figures, written by whatever thread runs the transfer and
// read by the panel when it redraws.
struct TransferState {
  TransferState(std::string transfer_name, CancelTransfer on_cancel)
      : name(std::move(transfer_name)),
        cancel(std::move(on_cancel)),
        since(std::chrono::steady_clock::now()) {}

  const std::string name;
  const CancelTransfer cancel;  // main thread only
  const std::chrono::steady_clock::time_point since;
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};  // 0 while unknown
  std::atomic<bool> ended{false};
};

// The handle the program holds: figures in, and the end of the transfer when
// it goes.
std::unique_ptr<TransferIndicator> make_transfer_indicator(std::shared_ptr<TransferState> state);

// "12.5 MB"-style text for a byte count.
std::string format_bytes(std::uint64_t bytes);
// What a row says of its transfer's progress: "42 %" or "3.1 MB".
std::string progress_text(std::uint64_t received, std::uint64_t total);

class TransferPanel {
 public:
  static constexpr std::chrono::milliseconds kShowAfter{1000};
  static constexpr guint kRedrawMilliseconds = 250;
  static constexpr std::size_t kMaxRows = 5;

  // The panel is hidden until a transfer has run for kShowAfter; the
  // window's layout puts widget() below the page.
  TransferPanel();
  ~TransferPanel();
  TransferPanel(const TransferPanel&) = delete;
  TransferPanel& operator=(const TransferPanel&) = delete;

  GtkWidget* widget() const { return panel_; }

  // Lists a transfer. Main thread.
  void add(std::shared_ptr<TransferState> state);

 private:
  struct Row {
    std::shared_ptr<TransferState> state;
    GtkWidget* box = nullptr;  // owned by the panel
    GtkWidget* progress = nullptr;
    GtkWidget* cancel = nullptr;
    bool cancelled = false;
  };

  static gboolean redraw_cb(gpointer self);
  static void cancel_clicked_cb(GtkButton* button, gpointer self);

  // Updates, shows and drops rows; false once no transfer is left.
  bool redraw();
  void show_row(Row& row);

  GtkWidget* panel_;  // owned by the window's layout
  GtkWidget* more_;   // the count of rows not listed; owned by panel_
  std::vector<Row> rows_;
  guint redraw_source_ = 0;
};

}  // namespace hv::shell::gtk
