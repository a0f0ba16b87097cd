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

// A weak reference to a GObject, for a callback that may outlive it; its
// copies share one reference.
template <class T>
class GWeakPtr {
 public:
  explicit GWeakPtr(T* object) : ref_(std::make_shared<Ref>(object)) {}

  // A new reference while the object lives, else null.
  GObjectPtr<T> lock() const { return GObjectPtr<T>(static_cast<T*>(g_weak_ref_get(&ref_->ref))); }

 private:
  struct Ref {
    explicit Ref(T* object) { g_weak_ref_init(&ref, object); }
    ~Ref() { g_weak_ref_clear(&ref); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    GWeakRef ref;
  };
  std::shared_ptr<Ref> ref_;
};

struct GFree {
  void operator()(gpointer data) const { g_free(data); }
};

// A string or block that g_free releases.
template <class T>
using GMallocPtr = std::unique_ptr<T, GFree>;

}  // namespace hv::shell::gtk
