#include "strings/unicode_string.h"

namespace ryx {

int32_t unitLength(const char16_t* chars) {
  int32_t n = 0;
  if (chars)
    while (chars[n]) ++n;
  return n;
}

int32_t unitLength(const char16_t* chars, int32_t count) {
  int32_t n = 0;
  while ((count < 0 || n < count) && chars[n]) ++n;
  return n;
}

UnicodeString* internalString(IString* string) {
  if (!string) return nullptr;
  void* internal = nullptr;
  if (string->queryInterface(IStringInternal::iid, &internal) != kResultOk || !internal) return nullptr;
  // IStringInternal adds no reference; nothing to release.
  Object* object = objectFromUnknown(static_cast<IStringInternal*>(internal)->getObject());
  return static_cast<UnicodeString*>(object);
}

bool UnicodeString::resizeBuffer(int32_t n, bool exact) {
  if (n <= 0) {
    clearBuffer();
    return true;
  }
  // 64-bit so that a count near INT32_MAX cannot wrap; such a block is
  // refused below rather than allocated too small.
  int64_t bytes = 2 * static_cast<int64_t>(n) + 2;
  if (!exact) {
    bytes = (bytes & ~int64_t{31}) + 32;
    if (bytes == capacity_) return true;
  }
  if (bytes > INT32_MAX) return false;
  void* block = heap::resize(chars_, static_cast<size_t>(bytes));
  if (!block) return false;
  chars_ = static_cast<char16_t*>(block);
  capacity_ = static_cast<int32_t>(bytes);
  return true;
}

void UnicodeString::clearBuffer() {
  heap::free(chars_);
  chars_ = nullptr;
  capacity_ = 0;
}

int32_t UnicodeString::getLength() { return unitLength(chars_); }

char16_t UnicodeString::getCharAt(int32_t index) {
  if (index < 0 || !chars_) return 0;
  // Only the units up to index need to be looked at: any NUL among them
  // puts index at or past the length.
  for (int32_t i = 0; i <= index; ++i)
    if (chars_[i] == 0) return 0;
  return chars_[index];
}

tresult UnicodeString::getChars(StringChars& out) {
  out.chars = chars_;
  out.tag = 0;
  return kResultOk;
}

tresult UnicodeString::releaseChars(StringChars& out) {
  out.chars = nullptr;
  out.tag = 0;
  return kResultOk;
}

tresult UnicodeString::assign(const char16_t* chars, int32_t count) {
  if (!chars || chars[0] == 0) {
    clearBuffer();
    return kResultOk;
  }
  // Only the units that exist are sized and copied: the text is the same as
  // copying up to the source's NUL, and a count far beyond it (or a source
  // inside our own block) never resizes the block under the source.
  count = unitLength(chars, count);
  if (!chars_ || count > getLength()) {
    if (!resizeBuffer(count, false)) return kOutOfMemory;
    if (!chars_) return kResultOk;  // count 0 and no block: empty, nothing to store
  }
  // count <= length kept the block, so a source inside it lies at or after
  // the destination: copying forwards is safe.
  for (int32_t i = 0; i < count; ++i) chars_[i] = chars[i];
  chars_[count] = 0;
  return kResultOk;
}

tresult UnicodeString::assignFromCString(const char* text) {
  if (!text || text[0] == 0) return kResultOk;
  int32_t bytes = 0;
  while (text[bytes]) ++bytes;
  if (!resizeBuffer(bytes, true)) return kOutOfMemory;
  for (int32_t i = 0; i <= bytes; ++i) chars_[i] = widenByte(text[i]);
  return kResultOk;
}

IString* PlatformUnicodeString::clone() {
  RefPtr<PlatformUnicodeString> copy = RefPtr<PlatformUnicodeString>::adopt(create());
  if (!copy || copy->assign(chars_, -1) != kResultOk) return nullptr;
  return copy.detach();
}

}  // namespace ryx
