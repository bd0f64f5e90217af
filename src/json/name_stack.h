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
  // An entry of the `length` bytes at `bytes` (not in the builder), stored
  // in *text as endEntry does: one room for bytes, NUL and length, and short
  // names copied without a call. False when memory is refused.
  bool pushCopy(const char* bytes, int32_t length, Utf8View* text) {
    int32_t start = bytes_.length();
    char* at = bytes_.extend(length + 1 + static_cast<int32_t>(sizeof length));
    if (!at) return false;
    copyShort(at, bytes, length);
    at[length] = 0;
    memcpy(at + length + 1, &length, sizeof length);
    *text = {bytes_.data() + start, length};
    return true;
  }
  // An entry of `text`; false when memory is refused.
  bool push(Utf8View text) {
    // One step for the whole entry (as pushCopy): the empty name of each
    // array element that is a container comes here.
    char* at = bytes_.extend(text.length + 1 + static_cast<int32_t>(sizeof text.length));
    if (!at) return false;
    copyShort(at, text.bytes, text.length);
    at[text.length] = 0;
    memcpy(at + text.length + 1, &text.length, sizeof text.length);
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
  // Copies n bytes; up to 16 as two words that may overlap (most names).
  static void copyShort(char* to, const char* from, int32_t n) {
    if (n > 16) {
      memcpy(to, from, static_cast<size_t>(n));
    } else if (n >= 8) {
      uint64_t head, tail;
      memcpy(&head, from, 8);
      memcpy(&tail, from + n - 8, 8);
      memcpy(to, &head, 8);
      memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
      uint32_t head, tail;
      memcpy(&head, from, 4);
      memcpy(&tail, from + n - 4, 4);
      memcpy(to, &head, 4);
      memcpy(to + n - 4, &tail, 4);
    } else {
      for (int32_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  ByteBuilder bytes_;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_NAME_STACK_H_
