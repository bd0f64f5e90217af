// EntryArray: the growable array of entry pointers behind the dictionaries.
#ifndef RYXTEXT_COLLECTIONS_ENTRY_ARRAY_H_
#define RYXTEXT_COLLECTIONS_ENTRY_ARRAY_H_

#include <stdint.h>

#include "core/heap.h"

namespace ryx {

// Owns its entries, in order. Grows to the next multiple of kGrowthStep
// entries that holds the new count (linear growth, by design: the
// dictionaries are small). Invariant: 0 <= count_ <= capacity_, and data_
// is null exactly when capacity_ is 0. Thread safety: none.
template <class Entry>
class EntryArray {
 public:
  static constexpr int32_t kGrowthStep = 5;

  EntryArray() = default;
  ~EntryArray() { clear(); }
  EntryArray(const EntryArray&) = delete;
  EntryArray& operator=(const EntryArray&) = delete;

  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  // The entry at index; null when out of range.
  Entry* at(int32_t index) const { return index >= 0 && index < count_ ? data_[index] : nullptr; }

  // Takes `entry` at the end; false when the array cannot grow (the caller
  // then still owns the entry).
  bool append(Entry* entry) {
    if (count_ == capacity_) {
      if (capacity_ > INT32_MAX - kGrowthStep) return false;
      int32_t capacity = (count_ + 1 + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
      void* block = heap::resize(data_, sizeof(Entry*) * static_cast<size_t>(capacity));
      if (!block) return false;
      data_ = static_cast<Entry**>(block);
      capacity_ = capacity;
    }
    data_[count_++] = entry;
    return true;
  }

  // Destroys the entry at index; later entries move up one place.
  void removeAt(int32_t index) {
    if (index < 0 || index >= count_) return;
    Entry* entry = data_[index];
    for (int32_t i = index + 1; i < count_; ++i) data_[i - 1] = data_[i];
    --count_;
    delete entry;
  }

  // Destroys every entry and frees the array.
  void clear() {
    // Detached first: an entry's destructor may release objects whose end
    // reaches back into this array.
    Entry** data = data_;
    int32_t count = count_;
    data_ = nullptr;
    count_ = capacity_ = 0;
    for (int32_t i = 0; i < count; ++i) delete data[i];
    heap::free(data);
  }

 private:
  Entry** data_ = nullptr;  // capacity_ pointers, the first count_ in use
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace ryx

#endif  // RYXTEXT_COLLECTIONS_ENTRY_ARRAY_H_
