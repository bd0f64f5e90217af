// HashIndex: the open-addressing index the translation table finds its
// messages with, over a hash of the whole key, and hashKey, that hash.
#ifndef RYXTEXT_TRANSLATION_HASH_INDEX_H_
#define RYXTEXT_TRANSLATION_HASH_INDEX_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/heap.h"

namespace ryx {

// A 64-bit hash of `length` bytes that reads every byte, eight at a time,
// mixed with `seed` (per table, so that a catalog cannot be built to make
// one table's keys collide without knowing it).
inline uint64_t hashKey(const char* bytes, size_t length, uint64_t seed) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t h = seed ^ (length * 0xC2B2AE3D27D4EB4Full);
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, bytes + i, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  if (i < length) {
    uint64_t word = 0;
    memcpy(&word, bytes + i, length - i);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

// Pointers to `Value`s by a 64-bit hash, with linear probing in a
// power-of-two array that doubles once it is half full, so a look-up reads
// a few slots whatever the number of values. The index does not own the
// values and never removes one; its owner looks a value up before adding
// it, so no two are equal.
// Invariants: capacity_ is 0 or a power of two >= 16; count_ <= capacity_ / 2;
// an empty slot has a null value.
// Thread safety: none; the owner serialises.
template <class Value>
class HashIndex {
 public:
  HashIndex() = default;
  ~HashIndex() { heap::free(slots_); }
  HashIndex(const HashIndex&) = delete;
  HashIndex& operator=(const HashIndex&) = delete;

  // The first value inserted with `hash` for which equal(value) holds;
  // null when none.
  template <class Equal>
  Value* find(uint64_t hash, Equal&& equal) const {
    if (!slots_) return nullptr;
    for (size_t i = hash & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
      const Slot& slot = slots_[i];
      if (!slot.value) return nullptr;
      if (slot.hash == hash && equal(slot.value)) return slot.value;
    }
  }

  // Adds `value` (not null) under `hash`. False when the array cannot grow
  // (the index is then unchanged).
  bool insert(uint64_t hash, Value* value) {
    if (2 * (count_ + 1) > capacity_ && !grow()) return false;
    place(slots_, capacity_, hash, value);
    ++count_;
    return true;
  }

  // Makes room for `more` insertions that then cannot fail. False when
  // the array cannot grow (the index is then unchanged).
  bool reserve(size_t more) {
    while (2 * (count_ + more) > capacity_)
      if (!grow()) return false;
    return true;
  }

  size_t count() const { return count_; }

  // Calls visit(value) for each value, in no particular order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (size_t i = 0; i < capacity_; ++i)
      if (slots_[i].value) visit(slots_[i].value);
  }

 private:
  struct Slot {
    uint64_t hash;
    Value* value;  // null: empty
  };

  static void place(Slot* slots, size_t capacity, uint64_t hash, Value* value) {
    size_t i = hash & (capacity - 1);
    while (slots[i].value) i = (i + 1) & (capacity - 1);
    slots[i] = {hash, value};
  }

  // Doubles the array.
  bool grow() {
    size_t capacity = capacity_ == 0 ? 16 : 2 * capacity_;
    auto* slots = static_cast<Slot*>(heap::allocate(capacity * sizeof(Slot)));
    if (!slots) return false;
    memset(slots, 0, capacity * sizeof(Slot));
    for (size_t i = 0; i < capacity_; ++i)
      if (slots_[i].value) place(slots, capacity, slots_[i].hash, slots_[i].value);
    heap::free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }

  Slot* slots_ = nullptr;
  size_t capacity_ = 0;  // slots at slots_
  size_t count_ = 0;     // values held
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSLATION_HASH_INDEX_H_
