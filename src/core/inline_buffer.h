// InlineBuffer: a growable array of plain values that starts in storage of
// its own and moves to a library heap block only when it outgrows it. The
// scratch buffers of one call (a line being built, a conversion's room, a
// name being read) are short nearly always, so they cost no allocation.
//
// Each user keeps its own growth rule, given as a type with
//   static int64_t next(int64_t capacity, int64_t needed);
// which answers the capacity to grow to (at least `needed`, at most
// INT32_MAX) for a buffer of `capacity` entries that must hold `needed`
// (> capacity), or 0 to refuse. DoublingGrowth and ExactGrowth below are the
// common ones.
#ifndef RYXTEXT_CORE_INLINE_BUFFER_H_
#define RYXTEXT_CORE_INLINE_BUFFER_H_

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "core/heap.h"

namespace ryx {

// Twice the capacity, or `needed` when that is more, never beyond kMost
// entries: a text of n entries costs O(n) copies. Refuses `needed` > kMost.
template <int32_t kMost>
struct DoublingGrowth {
  static_assert(kMost > 0);
  static int64_t next(int64_t capacity, int64_t needed) {
    if (needed > kMost) return 0;
    int64_t grown = 2 * capacity;
    if (grown < needed) grown = needed;
    return grown < kMost ? grown : kMost;
  }
};

// Exactly `needed` entries, at most kMost: for room sized once (a
// conversion's output) or content replaced whole on every use.
template <int32_t kMost = INT32_MAX>
struct ExactGrowth {
  static_assert(kMost > 0);
  static int64_t next(int64_t, int64_t needed) { return needed <= kMost ? needed : 0; }
};

// Invariant: 0 <= count_ <= capacity_; data_ == inline_ and capacity_ ==
// kInline, or data_ is a heap block of capacity_ entries (> kInline). A
// refused growth leaves content, block and capacity as they were.
// Not movable: data_ may point into the object itself.
// Thread safety: none; the owner serialises every use.
template <class T, int32_t kInline, class Growth>
class InlineBuffer {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(kInline > 0);

 public:
  static constexpr int32_t kInlineCount = kInline;

  InlineBuffer() = default;
  ~InlineBuffer() { freeBlock(); }
  InlineBuffer(const InlineBuffer&) = delete;
  InlineBuffer& operator=(const InlineBuffer&) = delete;

  T* data() { return data_; }
  const T* data() const { return data_; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  // Whether the content has moved to a heap block.
  bool onHeap() const { return data_ != inline_; }

  // Room for `more` (>= 0) entries after count(); false when the rule or the
  // heap refuses (nothing changes then).
  bool reserve(int32_t more) { return more <= capacity_ - count_ || grow(more); }
  // Appends `n` (>= 0) entries; false when refused (nothing is appended).
  bool append(const T* items, int32_t n) {
    if (!reserve(n)) return false;
    if (n > 0) memcpy(data_ + count_, items, sizeof(T) * static_cast<size_t>(n));
    count_ += n;
    return true;
  }
  bool append(T item) {
    if (count_ == capacity_ && !grow(1)) return false;
    data_[count_++] = item;
    return true;
  }
  // Counts in `n` (>= 0) more entries and returns where they start, for the
  // caller to fill; null when refused (nothing changes then).
  T* extend(int32_t n) {
    if (!reserve(n)) return nullptr;
    T* at = data_ + count_;
    count_ += n;
    return at;
  }
  // Drops the entries from `count` on (0 <= count <= count()).
  void truncate(int32_t count) { count_ = count; }
  // Empties the buffer, keeping its block for the next content.
  void clear() { count_ = 0; }
  // Empties the buffer and gives its heap block back.
  void reset() {
    freeBlock();
    count_ = 0;
  }

 private:
  // Moves the content to a block of the capacity the rule gives. Out of
  // line: the callers' fast paths stay a compare and a store.
  [[gnu::noinline]] bool grow(int32_t more) {
    int64_t needed = static_cast<int64_t>(count_) + more;
    if (needed <= capacity_) return true;
    int64_t capacity = Growth::next(capacity_, needed);
    if (capacity < needed || capacity > INT32_MAX) return false;
    size_t bytes = sizeof(T) * static_cast<size_t>(capacity);
    void* block;
    if (data_ == inline_) {
      block = heap::allocate(bytes);
      if (block) memcpy(block, inline_, sizeof(T) * static_cast<size_t>(count_));
    } else {
      block = heap::resize(data_, bytes);
    }
    if (!block) return false;
    data_ = static_cast<T*>(block);
    capacity_ = static_cast<int32_t>(capacity);
    return true;
  }
  void freeBlock() {
    if (data_ != inline_) heap::free(data_);
    data_ = inline_;
    capacity_ = kInline;
  }

  T* data_ = inline_;  // inline_ or a heap block
  int32_t count_ = 0;  // entries in use
  int32_t capacity_ = kInline;
  T inline_[kInline];
};

}  // namespace ryx

#endif  // RYXTEXT_CORE_INLINE_BUFFER_H_
