#pragma once

// Find in page: a search bar above the page that highlights every match,
// says which match of how many is selected and steps through them. Ctrl+F
// opens it; Enter and F3 step forward, Shift with either steps back; Escape
// closes it, clears the highlight and gives the page the focus again. Only
// key presses are taken, so the page still sees every key release.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace hv::shell::gtk {

class FindBar {
 public:
  // Listens for the find keys in `window`; the bar is packed into `box`, above
  // what the box holds, when it first opens, so that a window that never
  // searches does not pay for it.
  FindBar(GtkWindow* window, GtkBox* box, WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Shows the bar with the focus in its entry, the last text selected.
  void open();
  // Hides the bar, clears the highlight and focuses the page.
  void close();
  // Selects the next (or previous) match, wrapping around.
  void step(bool forward);

  bool is_open() const;
  // "2 of 5", "No matches", or nothing while the entry is empty.
  std::string status() const;

 private:
  static gboolean window_key_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean view_key_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean entry_key_cb(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static void search_changed_cb(GtkSearchEntry* entry, gpointer self);
  static void close_clicked_cb(GtkButton* button, gpointer self);
  static void found_cb(WebKitFindController* controller, guint matches, gpointer self);
  static void failed_cb(WebKitFindController* controller, gpointer self);
  static void counted_cb(WebKitFindController* controller, guint matches, gpointer self);

  void build();
  bool handle_window_key(GdkEventKey& event);
  bool handle_entry_key(const GdkEventKey& event);
  void search();
  void show_status();

  GtkWindow* window_;
  GtkBox* box_;
  WebKitWebView* view_;
  WebKitFindController* controller_;  // owned by the view
  GtkWidget* bar_ = nullptr;          // owned by the box once built, as are the widgets below
  GtkWidget* entry_ = nullptr;
  GtkWidget* status_ = nullptr;
  struct KeyPress {
    guint32 time = 0;
    guint16 hardware_keycode = 0;
  };
  KeyPress view_key_;  // the last key press the view received
  guint total_ = 0;    // matches of the current text
  guint current_ = 0;  // 1-based number of the selected match; 0 for none
  bool searched_ = false;
};

}  // namespace hv::shell::gtk
