#include "json/byte_builder.h"

namespace ryx {

bool ByteBuilder::grow(int32_t more) {
  if (more > kMostBytes - length_) return false;
  int64_t needed = static_cast<int64_t>(length_) + more;
  // Doubling keeps the cost of a long text linear; the first heap block
  // is twice the inline storage.
  int64_t capacity = static_cast<int64_t>(capacity_) * 2;
  if (capacity < needed) capacity = needed;
  if (capacity > kMostBytes) capacity = kMostBytes;
  void* block;
  if (data_ == inline_) {
    block = heap::allocate(static_cast<size_t>(capacity));
    if (block) memcpy(block, inline_, static_cast<size_t>(length_));
  } else {
    block = heap::resize(data_, static_cast<size_t>(capacity));
  }
  if (!block) return false;
  data_ = static_cast<char*>(block);
  capacity_ = static_cast<int32_t>(capacity);
  return true;
}

}  // namespace ryx
