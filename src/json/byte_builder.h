// ByteBuilder: the accumulator of the readers for names, string values and
// number text. Short texts stay in inline storage; a longer one moves to a
// heap block that grows geometrically, so a text of n bytes costs O(n).
#ifndef RYXTEXT_JSON_BYTE_BUILDER_H_
#define RYXTEXT_JSON_BYTE_BUILDER_H_

#include <stdint.h>

#include "core/inline_buffer.h"

namespace ryx {

// The bytes of an InlineBuffer of kInlineBytes that doubles (the first heap
// block is twice the inline storage), named as the readers use them. A
// refused block leaves the content as it was and makes the append return
// false.
// Thread safety: none; one reader owns it.
class ByteBuilder {
 public:
  static constexpr int32_t kInlineBytes = 4096;
  // The longest content: a length and a NUL must still fit in int32.
  static constexpr int32_t kMostBytes = INT32_MAX - 16;

  ByteBuilder() = default;
  ByteBuilder(const ByteBuilder&) = delete;
  ByteBuilder& operator=(const ByteBuilder&) = delete;

  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  int32_t length() const { return bytes_.count(); }

  // Appends `count` bytes; false when memory is refused or the content
  // would exceed kMostBytes (nothing is appended then).
  bool append(const char* bytes, int32_t count) { return bytes_.append(bytes, count); }
  bool appendByte(char byte) { return bytes_.append(byte); }
  // Makes room for `count` more bytes and counts them in; returns where
  // they go (the caller fills them), or null when memory is refused.
  char* extend(int32_t count) { return bytes_.extend(count); }
  // Drops the bytes from `length` on (length <= length()); keeps the block.
  void truncate(int32_t length) { bytes_.truncate(length); }
  // Empties the builder and frees its heap block.
  void clear() { bytes_.reset(); }

 private:
  InlineBuffer<char, kInlineBytes, DoublingGrowth<kMostBytes>> bytes_;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_BYTE_BUILDER_H_
