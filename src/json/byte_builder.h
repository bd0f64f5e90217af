// ByteBuilder: the accumulator of the readers for names, string values and
// number text. Short texts stay in inline storage; a longer one moves to a
// heap block that grows geometrically, so a text of n bytes costs O(n).
#ifndef RYXTEXT_JSON_BYTE_BUILDER_H_
#define RYXTEXT_JSON_BYTE_BUILDER_H_

#include <stdint.h>
#include <string.h>

#include "core/heap.h"

namespace ryx {

// Invariant: 0 <= length_ <= capacity_, data_ is inline_ (capacity_ ==
// kInlineBytes) or a heap block of capacity_ bytes. A refused block leaves
// the content as it was and makes the append return false.
// Thread safety: none; one reader owns it.
class ByteBuilder {
 public:
  static constexpr int32_t kInlineBytes = 4096;
  // The longest content: a length and a NUL must still fit in int32.
  static constexpr int32_t kMostBytes = INT32_MAX - 16;

  ByteBuilder() = default;
  ~ByteBuilder() { freeBlock(); }
  ByteBuilder(const ByteBuilder&) = delete;
  ByteBuilder& operator=(const ByteBuilder&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  int32_t length() const { return length_; }

  // Appends `count` bytes; false when memory is refused or the content
  // would exceed kMostBytes (nothing is appended then).
  bool append(const char* bytes, int32_t count) {
    if (count > capacity_ - length_ && !grow(count)) return false;
    memcpy(data_ + length_, bytes, static_cast<size_t>(count));
    length_ += count;
    return true;
  }
  bool appendByte(char byte) {
    if (length_ == capacity_ && !grow(1)) return false;
    data_[length_++] = byte;
    return true;
  }
  // Makes room for `count` more bytes and counts them in; returns where
  // they go (the caller fills them), or null when memory is refused.
  char* extend(int32_t count) {
    if (count > capacity_ - length_ && !grow(count)) return nullptr;
    char* at = data_ + length_;
    length_ += count;
    return at;
  }
  // Drops the bytes from `length` on (length <= length()); keeps the block.
  void truncate(int32_t length) { length_ = length; }
  // Empties the builder and frees its heap block.
  void clear() {
    freeBlock();
    length_ = 0;
  }

 private:
  bool grow(int32_t more);
  void freeBlock() {
    if (data_ != inline_) heap::free(data_);
    data_ = inline_;
    capacity_ = kInlineBytes;
  }

  char* data_ = inline_;  // inline_ or a heap block
  int32_t length_ = 0;    // bytes in use
  int32_t capacity_ = kInlineBytes;
  char inline_[kInlineBytes];
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_BYTE_BUILDER_H_
