#pragma once

// Whether a window's page may go, asked as a browser asks before it closes a
// tab: WebKit's try-close runs the page's beforeunload, and a page that
// cancels it (a compose window with unsaved text) asks the user, here in a
// dialog of the window with Stay and Leave; the same dialog asks when the
// page is left another way (a reload, a link).
//
// The dialog is the program's own because WebKit tells nobody that the user
// chose to stay. And WebKit also reports a page as closing when its web
// process took over 50 ms to answer, whatever the page would have said; so a
// close counts only once the page has answered a script sent after it, that
// is, once its beforeunload has run and any question it asked is answered.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

class LeaveQuestion {
 public:
  // `page_closed` runs when the page closes itself (window.close()) while
  // nobody asked it to go; none ignores that.
  LeaveQuestion(GtkWindow* window, WebKitWebView* view, std::function<void()> page_closed);
  ~LeaveQuestion();
  LeaveQuestion(const LeaveQuestion&) = delete;
  LeaveQuestion& operator=(const LeaveQuestion&) = delete;

  // Asks the page whether it may go; `done` runs once, on the main loop,
  // with true when it may (it asked nothing, or the user chose Leave, or the
  // window went meanwhile) and false when the user chose Stay. Asked again
  // while the question is on screen, it brings the question forward; a page
  // whose web process does not respond is let go on the second request.
  void ask(std::function<void(bool)> done);

 private:
  static gboolean script_dialog_cb(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void page_close_cb(WebKitWebView* view, gpointer self);
  static void response_cb(GtkDialog* dialog, gint response, gpointer self);
  static void answered_cb(GObject* view, GAsyncResult* result, gpointer self);

  void show_question(WebKitScriptDialog* dialog);
  void answer(bool leave);
  // Reports the outcome once nothing is left to hear.
  void settle();
  void finish(bool leave);

  GtkWindow* window_;
  WebKitWebView* view_;
  std::function<void()> page_closed_;
  std::vector<std::function<void(bool)>> waiting_;  // while asking
  bool close_seen_ = false;                         // WebKit let the page go
  bool stayed_ = false;                             // the user chose Stay
  bool confirming_ = false;                         // the script after the question is on its way
  WebKitScriptDialog* question_ = nullptr;          // the page's question on screen
  GtkWidget* dialog_ = nullptr;                     // and its dialog
  GObjectPtr<GCancellable> cancellable_;
};

}  // namespace hv::shell::gtk
