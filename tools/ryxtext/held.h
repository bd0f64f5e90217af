// Held: the tool's one owning reference to a library object (or to one of
// its own CallerObjects), released when the holder ends.
#ifndef RYXTEXT_TOOL_HELD_H_
#define RYXTEXT_TOOL_HELD_H_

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

}  // namespace tool

#endif  // RYXTEXT_TOOL_HELD_H_
