// MutableCString, the 8-bit string object behind IMutableCString and the
// CString value.
//
// Storage invariant: chars_ is null and capacity_ 0, or chars_ is a heap
// block of capacity_ bytes; once text has been stored it is NUL-terminated
// within the block.
#ifndef RYXTEXT_STRINGS_MUTABLE_CSTRING_H_
#define RYXTEXT_STRINGS_MUTABLE_CSTRING_H_

#include <ryxtext/strings.h>

#include "core/object.h"

namespace ryx {

// Thread safety: one thread changes an object at a time; the reference
// count is atomic.
class MutableCString final : public ObjectImpl<IMutableCString> {
 public:
  // A new object (one reference) with a copy of `text`; without a block for
  // null or empty text, or when the block is refused. Null when the object
  // cannot be allocated.
  static MutableCString* create(const char* text);

  bool resize(int32_t length) override;
  char* getText() override { return chars_; }
  IMutableCString* clone() override;

  // Bytes in the block.
  int32_t capacity() const { return capacity_; }

 private:
  MutableCString() = default;
  ~MutableCString() override;

  char* chars_ = nullptr;  // NUL-terminated text, or null
  int32_t capacity_ = 0;   // bytes at chars_; 0 when chars_ is null
};

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_MUTABLE_CSTRING_H_
