// ContainerStack: which containers are open, innermost last, as one bit
// each (object or array). The readers use it to match closing brackets and
// bound the nesting; the writers to know whether a value is an object
// member (which always carries its name) and to bound the nesting too.
#ifndef RYXTEXT_JSON_CONTAINER_STACK_H_
#define RYXTEXT_JSON_CONTAINER_STACK_H_

#include <ryxtext/json.h>
#include <stdint.h>

namespace ryx {

// Invariant: 0 <= depth_ <= kJsonMaxDepth; bit i of bits_ is set when the
// container at depth i + 1 is an object. 128 bytes, no heap.
// Thread safety: none; one reader or writer owns it.
class ContainerStack {
 public:
  int32_t depth() const { return depth_; }
  // False (nothing changes) when kJsonMaxDepth containers are open already.
  bool push(bool object) {
    if (depth_ >= kJsonMaxDepth) return false;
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
  int32_t depth_ = 0;
  uint64_t bits_[kJsonMaxDepth / 64] = {};
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_CONTAINER_STACK_H_
