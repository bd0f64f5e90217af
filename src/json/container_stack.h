// ContainerStack: which containers are open, innermost last, as one bit
// each (object or array). The readers use it to match closing brackets (and
// bound their nesting at kJsonMaxDepth themselves); the writers to know
// whether a value is an object member, which always carries its name, at
// any depth.
#ifndef RYXTEXT_JSON_CONTAINER_STACK_H_
#define RYXTEXT_JSON_CONTAINER_STACK_H_

#include <ryxtext/json.h>
#include <stdint.h>
#include <string.h>

#include "core/heap.h"

namespace ryx {

// Invariant: 0 <= depth_ <= 64 * words_; bit i of bits_ is set when the
// container at depth i + 1 is an object. bits_ is inline_ (words_ ==
// kInlineWords, 128 bytes, enough for the readers' deepest nesting) or a
// heap block of words_ words.
// Thread safety: none; one reader or writer owns it.
class ContainerStack {
 public:
  ContainerStack() = default;
  ~ContainerStack() {
    if (bits_ != inline_) heap::free(bits_);
  }
  ContainerStack(const ContainerStack&) = delete;
  ContainerStack& operator=(const ContainerStack&) = delete;

  int32_t depth() const { return depth_; }
  // False (nothing changes) when memory for a deeper level is refused.
  bool push(bool object) {
    if (depth_ == 64 * words_ && !grow()) return false;
    uint64_t mask = uint64_t{1} << (depth_ & 63);
    if (object) {
      bits_[depth_ >> 6] |= mask;
    } else {
      bits_[depth_ >> 6] &= ~mask;
    }
    ++depth_;
    return true;
  }
  // Closes the innermost container; depth() must be above 0.
  void pop() { --depth_; }
  // Whether the innermost container is an object; false when none is open.
  bool inObject() const { return depth_ > 0 && (bits_[(depth_ - 1) >> 6] >> ((depth_ - 1) & 63) & 1) != 0; }

 private:
  static constexpr int32_t kInlineWords = kJsonMaxDepth / 64;

  // Doubles the words; false when the heap refuses (or the depth would
  // pass INT32_MAX).
  bool grow() {
    if (words_ > INT32_MAX / 128) return false;
    int32_t words = words_ * 2;
    void* block = bits_ == inline_ ? heap::allocate(sizeof(uint64_t) * static_cast<size_t>(words))
                                   : heap::resize(bits_, sizeof(uint64_t) * static_cast<size_t>(words));
    if (!block) return false;
    if (bits_ == inline_) memcpy(block, inline_, sizeof inline_);
    bits_ = static_cast<uint64_t*>(block);
    words_ = words;
    return true;
  }

  int32_t depth_ = 0;
  int32_t words_ = kInlineWords;
  uint64_t* bits_ = inline_;
  uint64_t inline_[kInlineWords] = {};
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_CONTAINER_STACK_H_
