// NameStack: the names of the open containers of a reader, innermost last,
// plus the name of the member being read. Each entry is its bytes, a NUL and
// its length, so the top entry is found from the end without an index.
#ifndef RYXTEXT_JSON_NAME_STACK_H_
#define RYXTEXT_JSON_NAME_STACK_H_

#include <stdint.h>
#include <string.h>

#include "json/attribute_handler.h"
#include "json/byte_builder.h"

namespace ryx {

// Layout of an entry of n bytes: [n bytes][NUL][int32 n]. The texts handed
// out point into the builder and stay valid until the next push.
// Thread safety: none; one reader owns it.
class NameStack {
 public:
  // The builder to append the bytes of a new entry to; finish it with
  // endEntry(start) where start = bytes().length() before the appends.
  ByteBuilder& bytes() { return bytes_; }
  // Ends the entry begun at `start` and stores its text in *text (what
  // top() would answer, without reading back the length just stored);
  // false when memory is refused.
  bool endEntry(int32_t start, Utf8View* text = nullptr) {
    int32_t length = bytes_.length() - start;
    char tail[1 + sizeof length];
    tail[0] = 0;
    memcpy(tail + 1, &length, sizeof length);
    if (!bytes_.append(tail, sizeof tail)) return false;
    if (text) *text = {bytes_.data() + start, length};
    return true;
  }
  // An entry of `text`; false when memory is refused.
  bool push(Utf8View text) {
    int32_t start = bytes_.length();
    if (!bytes_.append(text.bytes, text.length) || !endEntry(start)) {
      bytes_.truncate(start);
      return false;
    }
    return true;
  }
  // The innermost entry; there must be one.
  Utf8View top() const {
    int32_t length;
    const char* end = bytes_.data() + bytes_.length();
    memcpy(&length, end - sizeof length, sizeof length);
    return {end - sizeof length - 1 - length, length};
  }
  // Drops the innermost entry, which begins at `start`.
  void popTo(int32_t start) { bytes_.truncate(start); }
  void pop() { bytes_.truncate(bytes_.length() - top().length - 1 - static_cast<int32_t>(sizeof(int32_t))); }

 private:
  ByteBuilder bytes_;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_NAME_STACK_H_
