#pragma once

// When spell checking comes on (web_context.h says in which language): as a
// document of any window of the run first focuses a field the user types
// into, which the program's web process extension tells the web context in
// a way page code can neither fake nor hide for another document. A run spent
// reading never loads a dictionary, which costs the program's own process
// several MiB; focus comes before typing, so the dictionary is loaded, at
// idle, before the first word is finished. Once on, it stays on for the run.

#include <webkit2/webkit2.h>

namespace hv::shell::gtk {

class SpellChecking {
 public:
  explicit SpellChecking(WebKitWebContext* context);
  ~SpellChecking();
  SpellChecking(const SpellChecking&) = delete;
  SpellChecking& operator=(const SpellChecking&) = delete;

  // Turns it on at the next idle moment, without waiting for an edit: for a
  // run whose documents cannot tell it (no web process extension).
  void turn_on();

 private:
  static gboolean user_message_cb(WebKitWebContext* context, WebKitUserMessage* message, gpointer self);

  WebKitWebContext* context_;
  bool on_ = false;  // main thread only
};

}  // namespace hv::shell::gtk
