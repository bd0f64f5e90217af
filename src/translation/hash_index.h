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
// array that doubles once it is three quarters full (runs then average
// under three slots), so a look-up reads a few adjacent slots whatever the
// number of values. The probe runs over 4-byte tags (32 bits of the hash,
// never 0) in an array of their own; a tag that matches reads its slot,
// which holds the value and a hint: an address the owner reads once the
// value is found (a string object it retains). The index fetches the hint
// into the caches as it reads the slot, so that the owner's two misses,
// the value and what the hint names, overlap instead of following each
// other. The index does not own the values and never removes one; its
// owner looks a value up before adding it, so no two are equal.
// Invariants: capacity_ is 0 or a power of two >= 16; count_ <= capacity_ * 3 / 4
// <= orderCapacity_; tags_[i] == 0 exactly when slots_[i] is empty.
// Thread safety: none; the owner serialises.
template <class Value>
class HashIndex {
 public:
  HashIndex() = default;
  ~HashIndex() {
    heap::free(tags_);
    heap::free(slots_);
    heap::free(order_);
  }
  HashIndex(const HashIndex&) = delete;
  HashIndex& operator=(const HashIndex&) = delete;

  // The first value inserted with `hash` for which equal(value) holds;
  // null when none.
  template <class Equal>
  Value* find(uint64_t hash, Equal&& equal) const {
    if (!tags_) return nullptr;
    uint32_t tag = tagOf(hash);
    for (size_t i = tag & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
      uint32_t held = tags_[i];
      if (held == 0) return nullptr;
      if (held != tag) continue;
      const Slot& slot = slots_[i];
      // What the hint names spans its line and the one of the word before
      // it (an object's count lies below its interface pointer).
      if (slot.hint) {
        __builtin_prefetch(slot.hint);
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(slot.hint) - sizeof(void*)));
      }
      if (equal(slot.value)) return slot.value;
    }
  }

  // Adds `value` (not null) under `hash` with `hint` (any address, null
  // for none). False when the arrays cannot grow (the index is then
  // unchanged).
  bool insert(uint64_t hash, Value* value, const void* hint = nullptr) {
    if (!reserve(1)) return false;
    place(tags_, slots_, capacity_, tagOf(hash), {value, hint});
    order_[count_++] = value;
    return true;
  }

  // Replaces the hint of `value`, inserted under `hash`.
  void setHint(uint64_t hash, const Value* value, const void* hint) {
    if (!tags_) return;
    uint32_t tag = tagOf(hash);
    for (size_t i = tag & (capacity_ - 1); tags_[i]; i = (i + 1) & (capacity_ - 1)) {
      if (slots_[i].value == value) {
        slots_[i].hint = hint;
        return;
      }
    }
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

  // Calls visit(value) for each value, in insertion order (for an owner
  // that frees them, the order they were allocated in, not the slots'
  // random one).
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (size_t i = 0; i < count_; ++i) visit(order_[i]);
  }

 private:
  struct Slot {
    Value* value;      // meaningful while the slot's tag is not 0
    const void* hint;  // fetched with the slot
  };
  static_assert(sizeof(Slot) == 16);

  static uint32_t tagOf(uint64_t hash) {
    uint32_t tag = static_cast<uint32_t>(hash);
    return tag ? tag : 1;
  }

  static void place(uint32_t* tags, Slot* slots, size_t capacity, uint32_t tag, Slot slot) {
    size_t i = tag & (capacity - 1);
    while (tags[i]) i = (i + 1) & (capacity - 1);
    tags[i] = tag;
    slots[i] = slot;
  }

  // Doubles the slots, and gives order_ room for three quarters of them.
  bool grow() {
    size_t capacity = capacity_ == 0 ? 16 : 2 * capacity_;
    if (orderCapacity_ < capacity / 4 * 3) {
      void* order = heap::resize(order_, capacity / 4 * 3 * sizeof(Value*));
      if (!order) return false;
      order_ = static_cast<Value**>(order);
      orderCapacity_ = capacity / 4 * 3;
    }
    auto* tags = static_cast<uint32_t*>(heap::allocate(capacity * sizeof(uint32_t)));
    if (!tags) return false;
    auto* slots = static_cast<Slot*>(heap::allocate(capacity * sizeof(Slot)));
    if (!slots) {
      heap::free(tags);
      return false;
    }
    memset(tags, 0, capacity * sizeof(uint32_t));
    for (size_t i = 0; i < capacity_; ++i)
      if (tags_[i]) place(tags, slots, capacity, tags_[i], slots_[i]);
    heap::free(tags_);
    heap::free(slots_);
    tags_ = tags;
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }

  uint32_t* tags_ = nullptr;  // capacity_ tags; 0: the slot is empty
  Slot* slots_ = nullptr;     // capacity_ slots, beside their tags
  size_t capacity_ = 0;
  Value** order_ = nullptr;   // count_ values, in insertion order
  size_t orderCapacity_ = 0;  // room at order_
  size_t count_ = 0;          // values held
};

}  // namespace ryx

#endif  // RYXTEXT_TRANSLATION_HASH_INDEX_H_
