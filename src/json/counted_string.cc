#include "json/counted_string.h"

#include <string.h>

#include "codecs/utf8.h"
#include "core/heap.h"

namespace ryx {

bool CountedString::assignCounted(const char16_t* units, int32_t count) {
  count_ = -1;
  if (count <= 0) {
    UnicodeString::clearBuffer();
    return count == 0;
  }
  if (!resizeBuffer(count, false)) return false;
  memcpy(chars_, units, sizeof(char16_t) * static_cast<size_t>(count));
  chars_[count] = 0;
  count_ = count;
  return true;
}

bool CountedString::assignUtf8(const char* bytes, int32_t length) {
  count_ = -1;
  if (length <= 0) {
    UnicodeString::clearBuffer();
    return length == 0;
  }
  // Well-formed UTF-8 never has more units than bytes.
  if (!resizeBuffer(length, false)) return false;
  int32_t units = utf8::decodeToUtf16(bytes, length, chars_);
  if (units < 0) {
    chars_[0] = 0;
    return false;
  }
  chars_[units] = 0;
  count_ = units;
  return true;
}

char16_t CountedString::getCharAt(int32_t index) {
  if (count_ < 0) return UnicodeString::getCharAt(index);
  return index >= 0 && index < count_ ? chars_[index] : 0;
}

tresult CountedString::copyTo(char16_t* dest, int32_t size) {
  if (count_ < 0) return UnicodeString::copyTo(dest, size);
  if (!dest || size <= 0) return kInvalidArgument;
  int32_t n = count_ < size - 1 ? count_ : size - 1;
  if (n > 0) memcpy(dest, chars_, sizeof(char16_t) * static_cast<size_t>(n));
  dest[n] = 0;
  return kResultOk;
}

IString* CountedString::clone() {
  CountedString* copy = create();
  if (!copy) return nullptr;
  if (count_ >= 0 ? !copy->assignCounted(chars_, count_) : copy->UnicodeString::assign(chars_, -1) != kResultOk) {
    copy->release();
    return nullptr;
  }
  return copy;
}

PlatformString CountedString::toPlatformString() {
  // A NUL-terminated copy: the platform's strings end at their first NUL.
  size_t units = static_cast<size_t>(unitLength(chars_));
  auto* copy = static_cast<char16_t*>(heap::allocate((units + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  if (units) memcpy(copy, chars_, units * sizeof(char16_t));
  copy[units] = 0;
  return copy;
}

void CountedString::freePlatformString(PlatformString string) { heap::free(string); }

tresult CountedString::appendPlatformString(const wchar_t* text) {
  // Through a platform string object, which knows the platform's wide text.
  count_ = -1;
  PlatformUnicodeString* tail = PlatformUnicodeString::create();
  if (!tail) return kOutOfMemory;
  tresult result = tail->appendPlatformString(text);
  if (result == kResultOk) result = UnicodeString::appendString(tail);
  tail->release();
  return result;
}

tresult CountedString::assign(const char16_t* chars, int32_t count) {
  count_ = -1;
  return UnicodeString::assign(chars, count);
}
tresult CountedString::appendCString(TextEncoding encoding, const char* text, int32_t length) {
  count_ = -1;
  return UnicodeString::appendCString(encoding, text, length);
}
tresult CountedString::appendPascalString(TextEncoding encoding, const uint8_t* text) {
  count_ = -1;
  return UnicodeString::appendPascalString(encoding, text);
}
tresult CountedString::append(const char16_t* chars, int32_t count) {
  count_ = -1;
  return UnicodeString::append(chars, count);
}
tresult CountedString::appendString(IString* other) {
  count_ = -1;
  return UnicodeString::appendString(other);
}
tresult CountedString::appendRepeated(IString* other, int32_t count) {
  count_ = -1;
  return UnicodeString::appendRepeated(other, count);
}
tresult CountedString::insert(int32_t index, IString* other) {
  count_ = -1;
  return UnicodeString::insert(index, other);
}
tresult CountedString::remove(int32_t index, int32_t count) {
  count_ = -1;
  return UnicodeString::remove(index, count);
}
tresult CountedString::truncate(int32_t length) {
  count_ = -1;
  return UnicodeString::truncate(length);
}
void CountedString::trimWhitespace() {
  count_ = -1;
  UnicodeString::trimWhitespace();
}
void CountedString::toUppercase() {
  count_ = -1;
  UnicodeString::toUppercase();
}
void CountedString::toLowercase() {
  count_ = -1;
  UnicodeString::toLowercase();
}
void CountedString::capitalize() {
  count_ = -1;
  UnicodeString::capitalize();
}
int32_t CountedString::replace(IString* search, IString* replacement, int32_t flags) {
  count_ = -1;
  return UnicodeString::replace(search, replacement, flags);
}
void CountedString::foldToAscii() {
  count_ = -1;
  UnicodeString::foldToAscii();
}
tresult CountedString::appendIntValue(int64_t value, int32_t width) {
  count_ = -1;
  return UnicodeString::appendIntValue(value, width);
}
tresult CountedString::appendHexValue(int64_t value, int32_t width) {
  count_ = -1;
  return UnicodeString::appendHexValue(value, width);
}
tresult CountedString::appendFloatValue(double value, int32_t precision) {
  count_ = -1;
  return UnicodeString::appendFloatValue(value, precision);
}
tresult CountedString::appendFormat(IString* format, const Variant* args, int32_t argCount) {
  count_ = -1;
  return UnicodeString::appendFormat(format, args, argCount);
}
tresult CountedString::assignFromCString(const char* text) {
  count_ = -1;
  return UnicodeString::assignFromCString(text);
}
void CountedString::clearBuffer() {
  count_ = -1;
  UnicodeString::clearBuffer();
}

}  // namespace ryx
