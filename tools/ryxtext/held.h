// Held: the tool's one owning reference to a library object (or to one of
// its own CallerObjects), released when the holder ends.
#ifndef RYXTEXT_TOOL_HELD_H_
#define RYXTEXT_TOOL_HELD_H_

#include <ryxtext/core.h>

#include <memory>

namespace tool {

template <class T>
struct Releaser {
  void operator()(T* object) const {
    if (object) object->release();
  }
};

// One reference to `T`, taken over from whoever made or queried it: get()
// lends it, reset() releases it early or takes another, release() hands it
// back to the caller. Thread safety: one thread.
template <class T>
using Held = std::unique_ptr<T, Releaser<T>>;

// The `T` that `object` answers (T::iid), with a reference of its own for
// the holder; empty when it answers none or `object` is null.
template <class T>
Held<T> queried(IUnknown* object) {
  void* found = nullptr;
  if (!object || object->queryInterface(T::iid, &found) != kResultOk) return Held<T>();
  return Held<T>(static_cast<T*>(found));
}

}  // namespace tool

#endif  // RYXTEXT_TOOL_HELD_H_
