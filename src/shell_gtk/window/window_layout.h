#pragma once

// The window's column, laid out here and nowhere else. Top to bottom: the
// menu bar, the permission prompt, the find bar, the notice bar, the bar of
// a page that is not responding, then the page (the error view in its place while it is shown), then the
// transfer panel, so that neither covers the page's own notices. A part built late (the prompt at the first
// question, the find bar at the first search) still lands in its place.

#include <gtk/gtk.h>

#include <array>
#include <cstddef>

namespace hv::shell::gtk {

enum class Place {
  MenuBar,
  PermissionPrompt,
  FindBar,
  Notice,
  UnresponsiveBar,
  Page,
  ErrorView,
  TransferPanel
};

class WindowLayout {
 public:
  // Makes the column `window`'s child, with `view` in the page's place.
  WindowLayout(GtkWindow* window, GtkWidget* view);
  WindowLayout(const WindowLayout&) = delete;
  WindowLayout& operator=(const WindowLayout&) = delete;

  // Puts `widget` in `place` (any but the page), which holds one widget; the
  // column owns it from now on. Its visibility is left as it is.
  void put(Place place, GtkWidget* widget);

  // The box holding only the view, in the page's place; the error view hides
  // and shows it.
  GtkWidget* page() const { return page_; }

 private:
  static constexpr std::size_t kPlaces = static_cast<std::size_t>(Place::TransferPanel) + 1;

  GtkWidget* column_;  // owned by the window, as is everything below
  GtkWidget* page_;
  std::array<GtkWidget*, kPlaces> placed_{};
};

}  // namespace hv::shell::gtk
