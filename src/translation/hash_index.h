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

// Pointers to `Value`s by a hash, with linear probing in a power-of-two
// array of 8-byte slots that doubles once it is three quarters full (runs
// then average under three slots), so a look-up
// reads a few adjacent slots whatever the number of values. A slot holds
// the low 32 bits of the hash and the number of its value in a dense array
// beside it: half the size of a slot with a 64-bit hash and a pointer, so
// more of the index stays in the caches. The index does not own the
// values and never removes one; its owner looks a value up before adding
// it, so no two are equal.
// Invariants: capacity_ is 0 or a power of two >= 16; count_ <= capacity_ * 3 / 4
// <= valueCapacity_; a slot with number 0 is empty, number k names
// values_[k - 1].
// Thread safety: none; the owner serialises.
template <class Value>
class HashIndex {
 public:
  HashIndex() = default;
  ~HashIndex() {
    heap::free(slots_);
    heap::free(values_);
  }
  HashIndex(const HashIndex&) = delete;
  HashIndex& operator=(const HashIndex&) = delete;

  // The first value inserted with `hash` for which equal(value) holds;
  // null when none.
  template <class Equal>
  Value* find(uint64_t hash, Equal&& equal) const {
    if (!slots_) return nullptr;
    uint32_t tag = static_cast<uint32_t>(hash);
    for (size_t i = tag & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
      const Slot& slot = slots_[i];
      if (slot.number == 0) return nullptr;
      if (slot.tag == tag && equal(values_[slot.number - 1])) return values_[slot.number - 1];
    }
  }

  // Adds `value` (not null) under `hash`. False when the arrays cannot
  // grow (the index is then unchanged).
  bool insert(uint64_t hash, Value* value) {
    if (!reserve(1)) return false;
    values_[count_] = value;
    place(slots_, capacity_, static_cast<uint32_t>(hash), static_cast<uint32_t>(count_ + 1));
    ++count_;
    return true;
  }

  // Makes room for `more` insertions that then cannot fail. False when
  // the arrays cannot grow (the index is then unchanged).
  bool reserve(size_t more) {
    if (count_ + more >= UINT32_MAX) return false;
    while (4 * (count_ + more) > 3 * capacity_)
      if (!grow()) return false;
    return true;
  }

  size_t count() const { return count_; }

  // Calls visit(value) for each value, in insertion order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (size_t i = 0; i < count_; ++i) visit(values_[i]);
  }

 private:
  struct Slot {
    uint32_t tag;     // the hash's low 32 bits
    uint32_t number;  // 1 + the value's place in values_; 0: empty
  };
  static_assert(sizeof(Slot) == 8);

  static void place(Slot* slots, size_t capacity, uint32_t tag, uint32_t number) {
    size_t i = tag & (capacity - 1);
    while (slots[i].number) i = (i + 1) & (capacity - 1);
    slots[i] = {tag, number};
  }

  // Doubles the slots, and gives the values room for three quarters of
  // them.
  bool grow() {
    size_t capacity = capacity_ == 0 ? 16 : 2 * capacity_;
    if (valueCapacity_ < capacity / 4 * 3) {
      void* values = heap::resize(values_, capacity / 4 * 3 * sizeof(Value*));
      if (!values) return false;
      values_ = static_cast<Value**>(values);
      valueCapacity_ = capacity / 4 * 3;
    }
    auto* slots = static_cast<Slot*>(heap::allocate(capacity * sizeof(Slot)));
    if (!slots) return false;
    memset(slots, 0, capacity * sizeof(Slot));
    for (size_t i = 0; i < capacity_; ++i)
      if (slots_[i].number) place(slots, capacity, slots_[i].tag, slots_[i].number);
    heap::free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }

  Slot* slots_ = nullptr;
  size_t capacity_ = 0;       // slots at slots_
  Value** values_ = nullptr;  // count_ values, in insertion order
  size_t valueCapacity_ = 0;  // room at values_
  size_t count_ = 0;          // values held
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSLATION_HASH_INDEX_H_
