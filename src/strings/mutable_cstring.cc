#include "strings/mutable_cstring.h"

#include <string.h>

namespace ryx {

MutableCString* MutableCString::create(const char* text) {
  MutableCString* string = new (std::nothrow) MutableCString;
  if (!string || !text || !text[0]) return string;
  size_t length = strlen(text);
  // A text beyond the int32 counts of the interface cannot be held.
  if (length < INT32_MAX - 16 && string->resize(static_cast<int32_t>(length))) memcpy(string->chars_, text, length + 1);
  return string;
}

MutableCString::~MutableCString() { heap::free(chars_); }

bool MutableCString::resize(int32_t length) {
  if (length <= 0) {
    heap::free(chars_);
    chars_ = nullptr;
    capacity_ = 0;
    return true;
  }
  // 64-bit, so that a length near INT32_MAX is refused instead of wrapping.
  int64_t bytes = ((static_cast<int64_t>(length) + 1) & ~int64_t{15}) + 16;
  if (bytes == capacity_) return true;
  if (bytes > INT32_MAX) return false;
  void* block = heap::resize(chars_, static_cast<size_t>(bytes));
  if (!block) return false;
  chars_ = static_cast<char*>(block);
  capacity_ = static_cast<int32_t>(bytes);
  return true;
}

IMutableCString* MutableCString::clone() {
  // The text may lack a NUL only if a caller resized without storing one;
  // create() reads up to the NUL, so such a text is unbounded. The block's
  // capacity bounds the copy here instead.
  RefPtr<MutableCString> copy = RefPtr<MutableCString>::adopt(new (std::nothrow) MutableCString);
  if (!copy || !chars_ || !chars_[0]) return copy.detach();
  size_t length = strnlen(chars_, static_cast<size_t>(capacity_));
  if (length == static_cast<size_t>(capacity_)) --length;  // no NUL inside the block: keep it inside
  if (!copy->resize(static_cast<int32_t>(length))) return nullptr;
  memcpy(copy->chars_, chars_, length);
  copy->chars_[length] = 0;
  return copy.detach();
}

}  // namespace ryx

RYXTEXT_API IMutableCString* CreateMutableCString(const char* text) { return ryx::MutableCString::create(text); }
