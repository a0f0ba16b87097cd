/*
 * Turns WebKit origins into text, with a null origin, address or result all becoming an empty
 * string.
 */
#include "shell_gtk/web/security_origin.h"

#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {

std::string origin_text(WebKitSecurityOrigin* origin) {
  if (!origin) return {};
  GMallocPtr<char> text(webkit_security_origin_to_string(origin));
  return text ? std::string(text.get()) : std::string();
}

std::string take_origin_text(WebKitSecurityOrigin* origin) {
  std::string text = origin_text(origin);
  // The text is already a copy, so it outlives the reference dropped here.
  if (origin) webkit_security_origin_unref(origin);
  return text;
}

std::string uri_origin(const char* uri) {
  return uri ? take_origin_text(webkit_security_origin_new_for_uri(uri)) : std::string();
}

}  // namespace hv::shell::gtk
