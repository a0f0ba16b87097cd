#pragma once

// Owning pointers for GLib and GObject values.

#include <glib-object.h>

#include <memory>

namespace hv::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Holds one reference of a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to `object` (null stays null).
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFree {
  void operator()(gpointer data) const { g_free(data); }
};

// A string or block that g_free releases.
template <class T>
using GMallocPtr = std::unique_ptr<T, GFree>;

}  // namespace hv::shell::gtk
