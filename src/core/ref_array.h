// RefArray: a growable array of held references, the RefPtr of a list of
// objects. It holds one reference to each entry and releases them all when
// it is cleared or destroyed; it grows by a fixed number of entries, as
// StepArray does (the containers built on it fix their growth step).
#ifndef RYXTEXT_CORE_REF_ARRAY_H_
#define RYXTEXT_CORE_REF_ARRAY_H_

#include <stdint.h>

#include "core/heap.h"
#include "core/ref_ptr.h"
#include "core/step_array.h"

namespace ryx {

// Invariant: every entry is non-null and holds one reference.
// Thread safety: none; the owner serialises every use (the objects' counts
// are atomic).
template <class T, int32_t kStep>
class RefArray {
 public:
  RefArray() = default;
  ~RefArray() { clear(); }
  RefArray(const RefArray&) = delete;
  RefArray& operator=(const RefArray&) = delete;

  int32_t count() const { return entries_.count(); }
  // The entry at `index`, in [0, count()); borrowed.
  T* operator[](int32_t index) const { return entries_[index]; }

  // Keeps `object` (not null) at the end with the reference it holds;
  // false when the array cannot grow, and the reference is released.
  bool append(RefPtr<T> object) {
    if (!entries_.append(object.get())) return false;
    object.detach();
    return true;
  }

  // Empties the array and releases every entry, calling `before(entry)` on
  // each first. The entries are taken out before any of this runs, so what
  // a release reaches finds the array empty.
  template <class Before>
  void clear(Before before) {
    int32_t count = 0;
    T** entries = entries_.take(&count);
    for (int32_t i = 0; i < count; ++i) {
      before(entries[i]);
      entries[i]->release();
    }
    heap::free(entries);
  }
  void clear() {
    clear([](T*) {});
  }

 private:
  StepArray<T*, kStep> entries_;
};

}  // namespace ryx

#endif  // RYXTEXT_CORE_REF_ARRAY_H_
