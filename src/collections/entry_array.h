// EntryArray: the growable array of entry pointers behind the dictionaries.
#ifndef RYXTEXT_COLLECTIONS_ENTRY_ARRAY_H_
#define RYXTEXT_COLLECTIONS_ENTRY_ARRAY_H_

#include <stdint.h>

#include "core/heap.h"
#include "core/step_array.h"

namespace ryx {

// Owns its entries, in order, in a StepArray that grows by kGrowthStep
// entries (linear growth, by design: the dictionaries are small).
// Thread safety: none.
template <class Entry>
class EntryArray {
 public:
  static constexpr int32_t kGrowthStep = 5;

  EntryArray() = default;
  ~EntryArray() { clear(); }
  EntryArray(const EntryArray&) = delete;
  EntryArray& operator=(const EntryArray&) = delete;

  int32_t count() const { return entries_.count(); }
  int32_t capacity() const { return entries_.capacity(); }
  // The entry at index; null when out of range.
  Entry* at(int32_t index) const { return index >= 0 && index < count() ? entries_[index] : nullptr; }

  // Takes `entry` at the end; false when the array cannot grow (the caller
  // then still owns the entry).
  bool append(Entry* entry) { return entries_.append(entry); }

  // Destroys the entry at index; later entries move up one place.
  void removeAt(int32_t index) {
    if (index < 0 || index >= count()) return;
    Entry* entry = entries_[index];
    entries_.removeAt(index);
    delete entry;
  }

  // Destroys every entry and frees the array.
  void clear() {
    // Detached first: an entry's destructor may release objects whose end
    // reaches back into this array.
    int32_t count = 0;
    Entry** data = entries_.take(&count);
    for (int32_t i = 0; i < count; ++i) delete data[i];
    heap::free(data);
  }

 private:
  StepArray<Entry*, kGrowthStep> entries_;
};

}  // namespace ryx

#endif  // RYXTEXT_COLLECTIONS_ENTRY_ARRAY_H_
