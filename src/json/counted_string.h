// CountedString: the string object the readers hand a caller's handler for
// a name or string value that holds U+0000. The library's string object
// ends its text at the first NUL unit; this one keeps a count, so that
// getLength, getCharAt, getChars with getLength, copyTo and clone give the
// text whole ("a\u0000b" has length 3). Any change forgets the count first:
// the string is then its units up to the first NUL, as every other string.
#ifndef RYXTEXT_JSON_COUNTED_STRING_H_
#define RYXTEXT_JSON_COUNTED_STRING_H_

#include "strings/unicode_string.h"

namespace ryx {

// Invariant: count_ < 0 (no count: the text ends at the first NUL), or
// chars_ holds count_ units and a NUL after them.
// Thread safety: as UnicodeString.
class CountedString final : public UnicodeString {
 public:
  // A new empty string with one reference; null when out of memory.
  static CountedString* create() { return new (std::nothrow) CountedString; }
  // Holds `count` units (zero units among them) and a NUL; false when
  // memory is refused (the string is then empty).
  bool assignCounted(const char16_t* units, int32_t count);
  // Decodes well-formed UTF-8 (zero bytes among it); false when memory is
  // refused or the bytes are not well-formed.
  bool assignUtf8(const char* bytes, int32_t length);

  bool isEmpty() override { return getLength() == 0; }
  int32_t getLength() override { return count_ >= 0 ? count_ : UnicodeString::getLength(); }
  char16_t getCharAt(int32_t index) override;
  tresult copyTo(char16_t* dest, int32_t size) override;
  IString* clone() override;
  PlatformString toPlatformString() override;
  void freePlatformString(PlatformString string) override;
  tresult appendPlatformString(const wchar_t* text) override;

  // Every change forgets the count, then changes the text as any string.
  tresult assign(const char16_t* chars, int32_t count) override;
  tresult appendCString(TextEncoding encoding, const char* text, int32_t length) override;
  tresult appendPascalString(TextEncoding encoding, const uint8_t* text) override;
  tresult append(const char16_t* chars, int32_t count) override;
  tresult appendString(IString* other) override;
  tresult appendRepeated(IString* other, int32_t count) override;
  tresult insert(int32_t index, IString* other) override;
  tresult remove(int32_t index, int32_t count) override;
  tresult truncate(int32_t length) override;
  void trimWhitespace() override;
  void toUppercase() override;
  void toLowercase() override;
  void capitalize() override;
  int32_t replace(IString* search, IString* replacement, int32_t flags) override;
  void foldToAscii() override;
  tresult appendIntValue(int64_t value, int32_t width) override;
  tresult appendHexValue(int64_t value, int32_t width) override;
  tresult appendFloatValue(double value, int32_t precision) override;
  tresult appendFormat(IString* format, const Variant* args, int32_t argCount) override;
  tresult assignFromCString(const char* text) override;
  void clearBuffer() override;

 private:
  CountedString() = default;
  ~CountedString() override = default;

  int32_t count_ = -1;
};

}  // namespace ryx

#endif  // RYXTEXT_JSON_COUNTED_STRING_H_
