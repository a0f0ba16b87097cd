/*
 * Runs a text search over the page from a bar that is built the first time it is opened. A changed
 * entry starts a search and a separate count, and WebKit answers both later through signals that
 * fill in the position and the total. WebKit does not report the position, so it is tracked here:
 * the first find sets it to 1 and each step moves it. The label is rewritten from these values
 * whenever one of them changes through a step or an answer.
 */
#include "shell_gtk/window/find_bar.h"

#include <string>

#include "base/callback_guard.h"

namespace hv::shell::gtk {
namespace {

// The search and the count take the same options, so both see the same matches. Wrapping around
// must stay in line with the arithmetic in step().
constexpr guint kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Beyond this many matches the count would cost more than it tells.
constexpr guint kMaxMatches = 1000;

// Drops state bits such as Caps Lock and Num Lock, so that a comparison with 0 means no modifier
// is held.
guint modifiers(const GdkEventKey& event) {
  return event.state & static_cast<guint>(gtk_accelerator_get_default_mod_mask());
}

bool is_enter(guint keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

}  // namespace

FindBar::FindBar(WindowLayout& layout, WebKitWebView* view)
    : layout_(layout), view_(view), controller_(webkit_web_view_get_find_controller(view)) {
  g_signal_connect(controller_, "found-text", G_CALLBACK(found_cb), this);
  g_signal_connect(controller_, "failed-to-find-text", G_CALLBACK(failed_cb), this);
  g_signal_connect(controller_, "counted-matches", G_CALLBACK(counted_cb), this);
}

FindBar::~FindBar() {
  // The entry and the button are null if the bar was never opened.
  if (entry_) g_signal_handlers_disconnect_by_data(entry_, this);
  if (close_) g_signal_handlers_disconnect_by_data(close_, this);
  g_signal_handlers_disconnect_by_data(controller_, this);
}

void FindBar::build() {
  entry_ = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 30);
  status_ = gtk_label_new(nullptr);
  gtk_label_set_width_chars(GTK_LABEL(status_), 12);
  close_ = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
  gtk_button_set_relief(GTK_BUTTON(close_), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(close_, "Close");
  // A plain box rather than a revealing search bar: shown at once, its entry
  // takes the keys typed right after Ctrl+F.
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  g_object_set(bar_, "margin", 4, nullptr);
  gtk_box_pack_start(GTK_BOX(bar_), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), status_, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(bar_), close_, FALSE, FALSE, 0);
  gtk_widget_show_all(bar_);
  // The children stay marked visible, so open() only has to show the bar itself.
  gtk_widget_hide(bar_);
  layout_.put(Place::FindBar, bar_);

  g_signal_connect(entry_, "key-press-event", G_CALLBACK(entry_key_cb), this);
  g_signal_connect(entry_, "key-release-event", G_CALLBACK(entry_key_cb), this);
  g_signal_connect(entry_, "search-changed", G_CALLBACK(search_changed_cb), this);
  g_signal_connect(close_, "clicked", G_CALLBACK(close_clicked_cb), this);
}

void FindBar::open() {
  if (!bar_) build();
  gtk_widget_show(bar_);
  gtk_widget_grab_focus(entry_);
  // Typing replaces the last text; Enter finds it again.
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  // After close() or an empty search the flag is false, so the text left in the entry is searched
  // afresh. In a bar already open with a search under way, the position is kept.
  if (!searched_) search();
}

void FindBar::close() {
  if (!bar_) return;
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  gtk_widget_hide(bar_);
  // Makes the next open() or step() search again instead of continuing from an old position.
  searched_ = false;
}

void FindBar::step(bool forward) {
  if (!searched_) return search();
  // Zero also covers a count that has not arrived yet; it would be a division by zero below.
  if (total_ == 0) return;
  if (forward) {
    webkit_find_controller_search_next(controller_);
    // With 3 matches, 1 becomes 2, and 3 becomes 3 % 3 + 1 = 1.
    current_ = current_ % total_ + 1;
  } else {
    webkit_find_controller_search_previous(controller_);
    // With 3 matches, 3 becomes 2, and 1 wraps to 3.
    current_ = current_ <= 1 ? total_ : current_ - 1;
  }
  show_status();
}

void FindBar::open_or_step(bool forward) {
  if (!is_open()) return open();
  step(forward);
}

bool FindBar::is_open() const { return bar_ && gtk_widget_get_visible(bar_); }

std::string FindBar::status() const { return status_ ? gtk_label_get_text(GTK_LABEL(status_)) : ""; }

void FindBar::search() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  // Cleared before the new search, so found_cb() starts again at 1 and no step uses the old total.
  total_ = 0;
  current_ = 0;
  searched_ = false;
  if (!*text) {
    webkit_find_controller_search_finish(controller_);
    return show_status();
  }
  searched_ = true;
  // The search selects the first match and highlights them all; only the
  // count reports how many there are.
  webkit_find_controller_search(controller_, text, kFindOptions, kMaxMatches);
  webkit_find_controller_count_matches(controller_, text, kFindOptions, kMaxMatches);
}

// Blank without a search, and also when the count arrives before the first find: the position is
// still 0 then, and "0 of 5" would be misleading.
void FindBar::show_status() {
  if (!status_) return;
  std::string text;
  if (searched_ && total_ == 0) {
    text = "No matches";
  } else if (searched_ && current_ > 0) {
    text = std::to_string(current_) + " of " + std::to_string(total_);
  }
  gtk_label_set_text(GTK_LABEL(status_), text.c_str());
}

// Returns true to keep the key from the entry. Enter steps forward and Shift+Enter back, on the
// press only; the release is swallowed too, so one keystroke does not step twice.
bool FindBar::handle_entry_key(const GdkEventKey& event) {
  const guint mods = modifiers(event);
  if (is_enter(event.keyval) && (mods == 0 || mods == GDK_SHIFT_MASK)) {
    if (event.type == GDK_KEY_PRESS) step(mods == 0);
    return true;
  }
  if (event.keyval == GDK_KEY_Escape && mods == 0) {
    // Closed on the release: the page then gets the focus after the whole
    // key, and WebKit drops the key pressed after a release it saw alone.
    if (event.type == GDK_KEY_RELEASE) close();
    return true;
  }
  return false;
}

gboolean FindBar::entry_key_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
  return guard_callback("a key in the find bar",
                        [&] { return static_cast<FindBar*>(self)->handle_entry_key(*event); })
             ? TRUE
             : FALSE;
}

void FindBar::search_changed_cb(GtkSearchEntry*, gpointer self) {
  guard_callback("a changed search", [&] { static_cast<FindBar*>(self)->search(); });
}

void FindBar::close_clicked_cb(GtkButton*, gpointer self) {
  guard_callback("closing the find bar", [&] { static_cast<FindBar*>(self)->close(); });
}

void FindBar::found_cb(WebKitFindController*, guint, gpointer self) {
  guard_callback("a found text", [&] {
    auto* bar = static_cast<FindBar*>(self);
    // Only the first find sets the position. A later find, after a step, must not overwrite what
    // step() worked out.
    if (bar->current_ == 0) bar->current_ = 1;
    bar->show_status();
  });
}

void FindBar::failed_cb(WebKitFindController*, gpointer self) {
  guard_callback("a text not found", [&] {
    auto* bar = static_cast<FindBar*>(self);
    // Zero with searched_ still true is what show_status() turns into "No matches".
    bar->total_ = 0;
    bar->current_ = 0;
    bar->show_status();
  });
}

void FindBar::counted_cb(WebKitFindController*, guint matches, gpointer self) {
  guard_callback("counted matches", [&] {
    auto* bar = static_cast<FindBar*>(self);
    bar->total_ = matches;
    bar->show_status();
  });
}

}  // namespace hv::shell::gtk
