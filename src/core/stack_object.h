// StackObject<T>: an Object inside a function's frame or another object,
// lent to a callee for the duration of one call (the XML parser's attribute
// dictionary, a member of the parser). Like a process-wide object it is
// never freed by a count: a release that would free it gives the reference
// back, so a callee that releases once too often cannot hand the address
// of a frame or a member to the heap. The end of its frame or owner
// destroys it, whatever its count.
//
//   StackObject<XmlAttributes> attributes_;  // a member of the parser
//   handler->startElement(name, attributes_.get());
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
