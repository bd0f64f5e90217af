// StepArray: a growable array of plain values on the library heap that
// grows by a fixed number of entries, never by doubling (the containers
// built on it are small, and their growth step is part of their contract).
#ifndef RYXTEXT_CORE_STEP_ARRAY_H_
#define RYXTEXT_CORE_STEP_ARRAY_H_

#include <stdint.h>

#include <type_traits>

#include "core/heap.h"

namespace ryx {

// Grows to the next multiple of kStep entries that holds the new count.
// Invariant: 0 <= count_ <= capacity_, capacity_ is a multiple of kStep,
// and data_ is null exactly when capacity_ is 0.
// Thread safety: none; the owner serialises every use.
template <class T, int32_t kStep>
class StepArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(kStep > 0);

 public:
  StepArray() = default;
  ~StepArray() { heap::free(data_); }
  StepArray(const StepArray&) = delete;
  StepArray& operator=(const StepArray&) = delete;

  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  // The entry at `index`, which must be in [0, count()).
  T& operator[](int32_t index) const { return data_[index]; }

  // Adds `value` at the end; false when the array cannot grow (nothing
  // changes then).
  bool append(const T& value) {
    if (count_ == capacity_) {
      if (capacity_ > INT32_MAX - kStep) return false;
      int32_t capacity = capacity_ + kStep;
      void* block = heap::resize(data_, sizeof(T) * static_cast<size_t>(capacity));
      if (!block) return false;
      data_ = static_cast<T*>(block);
      capacity_ = capacity;
    }
    data_[count_++] = value;
    return true;
  }

  // Drops the entry at `index` (in [0, count())); later entries move up.
  void removeAt(int32_t index) {
    for (int32_t i = index + 1; i < count_; ++i) data_[i - 1] = data_[i];
    --count_;
  }

  // Hands the block and its count to the caller, who frees the block with
  // heap::free; the array is then empty and holds no block.
  T* take(int32_t* count) {
    T* data = data_;
    *count = count_;
    data_ = nullptr;
    count_ = capacity_ = 0;
    return data;
  }

 private:
  T* data_ = nullptr;  // capacity_ entries, the first count_ in use
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace ryx

#endif  // RYXTEXT_CORE_STEP_ARRAY_H_
