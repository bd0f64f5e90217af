// StackObject<T>: an Object in a function's frame, lent to a callee for the
// duration of one call (the XML parser's attribute dictionary). Like a
// process-wide object it is never freed by a count: a release that would
// free it gives the reference back, so a callee that releases once too
// often cannot hand a frame address to the heap. The frame's end destroys
// it, whatever its count.
//
//   StackObject<StringDictionary> attributes;
//   handler->startElement(name, attributes.get());
//
// T's constructor must be reachable from StackObject<T> (a friend).
#ifndef RYXTEXT_CORE_STACK_OBJECT_H_
#define RYXTEXT_CORE_STACK_OBJECT_H_

#include <new>

#include "core/object.h"

namespace ryx {

// Thread safety: one thread, the frame's.
template <class T>
class StackObject {
  static_assert(std::is_base_of_v<Object, T>, "for Objects only");

 public:
  StackObject() {
    T* object = ::new (static_cast<void*>(storage_)) T();
    static_cast<Object*>(object)->processWide_ = true;
  }
  ~StackObject() { static_cast<Object*>(get())->~Object(); }
  StackObject(const StackObject&) = delete;
  StackObject& operator=(const StackObject&) = delete;

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace ryx

#endif  // RYXTEXT_CORE_STACK_OBJECT_H_
