/*
 * Stacks the window's parts in one vertical box whose child order follows Place, in whatever order
 * the parts arrive. The constructor packs the page first; put appends each other part, then moves
 * it up to an index worked out from placed_.
 */
#include "shell_gtk/window/window_layout.h"

#include <algorithm>

#include "base/fatal.h"

namespace hv::shell::gtk {
namespace {

std::size_t index(Place place) { return static_cast<std::size_t>(place); }

}  // namespace

WindowLayout::WindowLayout(GtkWindow* window, GtkWidget* view)
    : column_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)), page_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)) {
  gtk_box_pack_start(GTK_BOX(page_), view, TRUE, TRUE, 0);
  gtk_widget_show(page_);
  gtk_box_pack_start(GTK_BOX(column_), page_, TRUE, TRUE, 0);
  placed_[index(Place::Page)] = page_;
  gtk_container_add(GTK_CONTAINER(window), column_);
  gtk_widget_show(column_);
}

void WindowLayout::put(Place place, GtkWidget* widget) {
  if (place == Place::Page || placed_[index(place)]) fatal("a place of the window's layout is taken twice");
  placed_[index(place)] = widget;
  const bool fills = place == Place::ErrorView;
  gtk_box_pack_start(GTK_BOX(column_), widget, fills, fills, 0);
  // Below every place above it that is filled already.
  const auto above = std::count_if(placed_.begin(), placed_.begin() + index(place),
                                   [](GtkWidget* placed) { return placed != nullptr; });
  // The index counts from 0, and hidden widgets count too: with the menu bar and the page in, a
  // find bar gets 1 and lands between them.
  gtk_box_reorder_child(GTK_BOX(column_), widget, static_cast<int>(above));
}

}  // namespace hv::shell::gtk
