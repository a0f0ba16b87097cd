#pragma once

// Find in page: a search bar above the page that highlights every match,
// says which match of how many is selected and steps through them (the
// window's keys open it and step: shell_gtk/window_keys.h). In its entry
// Enter steps forward, Shift+Enter back; Escape closes it, clears the
// highlight and gives the page the focus again.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell_gtk/window/window_layout.h"

namespace hv::shell::gtk {

class FindBar {
 public:
  // The bar is built and put in its place of `layout` when it first opens,
  // so that a window that never searches does not pay for it.
  FindBar(WindowLayout& layout, WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Shows the bar with the focus in its entry, the last text selected.
  void open();
  // Hides the bar, clears the highlight and focuses the page.
  void close();
  // Selects the next (or previous) match, wrapping around.
  void step(bool forward);
  // Opens the bar, or steps when it is open already.
  void open_or_step(bool forward);

  bool is_open() const;
  // "2 of 5", "No matches", or nothing while the entry is empty.
  std::string status() const;

 private:
  static gboolean entry_key_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static void search_changed_cb(GtkSearchEntry* entry, gpointer self);
  static void close_clicked_cb(GtkButton* button, gpointer self);
  static void found_cb(WebKitFindController* controller, guint matches, gpointer self);
  static void failed_cb(WebKitFindController* controller, gpointer self);
  static void counted_cb(WebKitFindController* controller, guint matches, gpointer self);

  void build();
  bool handle_entry_key(const GdkEventKey& event);
  void search();
  void show_status();

  WindowLayout& layout_;
  WebKitWebView* view_;
  WebKitFindController* controller_;  // owned by the view
  GtkWidget* bar_ = nullptr;          // owned by the layout once built, as are the widgets below
  GtkWidget* entry_ = nullptr;
  GtkWidget* status_ = nullptr;
  GtkWidget* close_ = nullptr;
  guint total_ = 0;    // matches of the current text
  guint current_ = 0;  // 1-based number of the selected match; 0 for none
  bool searched_ = false;
};

}  // namespace hv::shell::gtk
