/*
 * Shows running transfers as rows of widgets, fed by polling. The transfer's side writes its
 * figures into a shared TransferState through an Indicator, which calls no GTK, and a main-loop
 * timer reads them in redraw(). add() starts the timer, which stops itself once no row is left.
 * Destroying the Indicator marks the end; a click on Cancel only asks for it, and the row stays
 * until a redraw sees that mark.
 */
#include "shell_gtk/window/transfer_panel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

constexpr int kMargin = 12;

class Indicator final : public TransferIndicator {
 public:
  explicit Indicator(std::shared_ptr<TransferState> state) : state_(std::move(state)) {}
  // The panel drops the row at its next redraw.
  ~Indicator() override { state_->ended = true; }
  Indicator(const Indicator&) = delete;
  Indicator& operator=(const Indicator&) = delete;

  void progress(std::uint64_t received, std::optional<std::uint64_t> total) override {
    // The two stores are separate, so a redraw between them can pair a new `received` with an old
    // `total`; the readers' caps keep the result within 100 %.
    state_->received.store(received, std::memory_order_relaxed);
    // An unknown size is stored as 0, on which the readers switch to a byte count and a pulsing
    // bar.
    state_->total.store(total.value_or(0), std::memory_order_relaxed);
  }

 private:
  std::shared_ptr<TransferState> state_;
};

}  // namespace

std::unique_ptr<TransferIndicator> make_transfer_indicator(std::shared_ptr<TransferState> state) {
  return std::make_unique<Indicator>(std::move(state));
}

// Divides by 1000 until the value is below 1000 or the units run out: 12500000 becomes 12.5 after
// two steps, "12.5 MB", while 5000000000000000 stops at "5000.0 TB". Plain bytes get no decimal,
// as in "999 B".
std::string format_bytes(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1000 && unit + 1 < std::size(kUnits)) value /= 1000, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string progress_text(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return format_bytes(received);
  // Whole-number division rounds down, so 199 of 200 bytes reads "99 %"; more bytes than announced
  // stay at 100.
  const auto percent = std::min<std::uint64_t>(100, received * 100 / total);
  return std::to_string(percent) + " %";
}

TransferPanel::TransferPanel() : panel_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 6)) {
  gtk_widget_set_name(panel_, "transfers");
  gtk_widget_set_halign(panel_, GTK_ALIGN_END);
  gtk_widget_set_margin_top(panel_, kMargin / 2);
  gtk_widget_set_margin_end(panel_, kMargin);
  gtk_widget_set_margin_bottom(panel_, kMargin);
  gtk_style_context_add_class(gtk_widget_get_style_context(panel_), "osd");
  gtk_style_context_add_class(gtk_widget_get_style_context(panel_), "app-notification");
  more_ = gtk_label_new(nullptr);
  gtk_widget_set_name(more_, "transfers-more");
  gtk_label_set_xalign(GTK_LABEL(more_), 0);
  // Packed from the end while show_row() packs from the start, which keeps this label below rows
  // added later.
  gtk_box_pack_end(GTK_BOX(panel_), more_, FALSE, FALSE, 0);
}

TransferPanel::~TransferPanel() {
  // The timer holds a bare `this` and would otherwise fire on a destroyed panel.
  if (redraw_source_ != 0) g_source_remove(redraw_source_);
}

void TransferPanel::add(std::shared_ptr<TransferState> state) {
  rows_.push_back(Row{std::move(state)});
  if (redraw_source_ == 0) redraw_source_ = g_timeout_add(kRedrawMilliseconds, redraw_cb, this);
}

gboolean TransferPanel::redraw_cb(gpointer self) {
  auto& bar = *static_cast<TransferPanel*>(self);
  const bool going = guard_callback("redrawing the transfers", [&] { return bar.redraw(); });
  if (going) return G_SOURCE_CONTINUE;
  // Zero tells add() to start a new timer, and the destructor that no source is left to remove.
  bar.redraw_source_ = 0;
  return G_SOURCE_REMOVE;
}

bool TransferPanel::redraw() {
  const auto now = std::chrono::steady_clock::now();
  // Ended rows go first, so that a waiting transfer can take the place they free in the same pass.
  std::erase_if(rows_, [](Row& row) {
    if (!row.state->ended) return false;
    if (row.box) gtk_widget_destroy(row.box);
    return true;
  });
  // A few rows at most: more would grow past the window and put the
  // running ones out of reach; the others are counted below them.
  std::size_t shown = 0;
  std::size_t waiting = 0;
  for (auto& row : rows_) {
    if (!row.box) {
      // Counted neither as shown nor as waiting; a transfer that ends within the delay never gets
      // widgets.
      if (now - row.state->since < kShowAfter) continue;
      // With seven transfers past the delay and none listed yet, five get rows and the label says
      // "and 2 more".
      if (shown == kMaxRows) {
        ++waiting;
        continue;
      }
      show_row(row);
    }
    ++shown;
    const auto received = row.state->received.load(std::memory_order_relaxed);
    const auto total = row.state->total.load(std::memory_order_relaxed);
    auto* bar = GTK_PROGRESS_BAR(row.progress);
    if (total == 0) {
      gtk_progress_bar_pulse(bar);
    } else {
      gtk_progress_bar_set_fraction(
          bar, std::min(1.0, static_cast<double>(received) / static_cast<double>(total)));
    }
    gtk_progress_bar_set_text(bar, progress_text(received, total).c_str());
  }
  if (waiting > 0) gtk_label_set_text(GTK_LABEL(more_), ("and " + std::to_string(waiting) + " more").c_str());
  gtk_widget_set_visible(more_, waiting > 0);
  gtk_widget_set_visible(panel_, shown > 0);
  // Rows too young to show still count here: the panel is hidden, but only a later redraw can
  // bring them up, so the timer must go on.
  return !rows_.empty();
}

void TransferPanel::show_row(Row& row) {
  row.box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* name = gtk_label_new(row.state->name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(name), 32);
  gtk_widget_set_name(name, "transfer-name");
  row.progress = gtk_progress_bar_new();
  gtk_widget_set_name(row.progress, "transfer-progress");
  gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(row.progress), TRUE);
  gtk_widget_set_valign(row.progress, GTK_ALIGN_CENTER);
  gtk_widget_set_size_request(row.progress, 160, -1);
  // GTK's own translation of the word, in the user's language.
  row.cancel = gtk_button_new_with_mnemonic(g_dgettext("gtk30", "_Cancel"));
  gtk_widget_set_name(row.cancel, "transfer-cancel");
  // The state's address identifies the row, since a Row moves when the vector grows or drops
  // others.
  g_object_set_data(G_OBJECT(row.cancel), "harbovane-transfer", row.state.get());
  g_signal_connect(row.cancel, "clicked", G_CALLBACK(cancel_clicked_cb), this);
  gtk_box_pack_start(GTK_BOX(row.box), name, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row.box), row.progress, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(row.box), row.cancel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(panel_), row.box, FALSE, FALSE, 0);
  gtk_widget_show_all(row.box);
}

void TransferPanel::cancel_clicked_cb(GtkButton* button, gpointer self) {
  auto& bar = *static_cast<TransferPanel*>(self);
  guard_callback("cancelling a transfer", [&] {
    auto* clicked = static_cast<TransferState*>(g_object_get_data(G_OBJECT(button), "harbovane-transfer"));
    for (auto& row : bar.rows_) {
      // The exchange comes last, so that only the clicked, still running row is marked; once
      // marked, it is not cancelled a second time.
      if (row.state.get() != clicked || row.state->ended || std::exchange(row.cancelled, true)) continue;
      gtk_widget_set_sensitive(row.cancel, FALSE);
      if (row.state->cancel) row.state->cancel();
    }
  });
}

}  // namespace hv::shell::gtk
