// The UTF-16 string object: UnicodeStringBase (abstract, the operations
// written on top of other IString operations), UnicodeString (the storage
// and the portable operations) and PlatformUnicodeString (the final class,
// the operations that hand text to and from the platform).
//
// Where the slots are written, by group:
//   unicode_string.cc           storage (resizeBuffer, clearBuffer), getLength, getCharAt, getChars,
//                               releaseChars, assign, assignFromCString, clone; internalString
//   string_queries.cc           copyTo, toCString, toPascalString, compare, compareChars, indexOf,
//                               substring, getHashCode
//   string_editing.cc           appendCString, appendPascalString, append, appendString, appendRepeated,
//                               insert, remove, truncate, trimWhitespace, toUppercase, toLowercase,
//                               capitalize, replace
//   string_formatter.cc         IStringFormatter (number values, appendFormat, scanFormat)
//   string_tokenizer.cc         tokenize (and the tokenizer object)
//   fold_to_ascii.cc            foldToAscii
//   platform_unicode_string.cc  appendPlatformString
//   platform_string_copy.cc     toPlatformString, freePlatformString (_win32.cc: over SysAllocString)
//   empty_string.cc             the shared empty string (GetEmptyString)
//
// Storage invariant: chars_ is null and capacity_ 0, or chars_ is a heap
// block of capacity_ bytes holding the text and a NUL. The text is the units
// up to the first NUL; no length is stored.
#ifndef RYXTEXT_STRINGS_UNICODE_STRING_H_
#define RYXTEXT_STRINGS_UNICODE_STRING_H_

#include <ryxtext/strings.h>

#include "core/object.h"

namespace ryx {

template <>
inline constexpr bool kQueryAddsReference<IStringInternal> = false;

// Thread safety: one thread changes a string at a time; several may read a
// string that nobody changes.
class UnicodeStringBase : public ObjectImpl<IString, IStringFormatter, IStringInternal> {
 public:
  // IString operations written on other IString operations.
  IStringTokenizer* tokenize(IString* delimiters, int32_t flags) override;
  uint32_t getHashCode() override;
  void foldToAscii() override;

  // IStringFormatter, on this object's IString operations only.
  tresult getFloatValue(double& out) override;
  tresult getIntValue(int64_t& out) override;
  tresult getHexValue(int64_t& out) override;
  int32_t scanFormat(IString* format, Variant* args, int32_t argCount) override;
  tresult appendIntValue(int64_t value, int32_t width) override;
  tresult appendHexValue(int64_t value, int32_t width) override;
  tresult appendFloatValue(double value, int32_t precision) override;
  tresult appendFormat(IString* format, const Variant* args, int32_t argCount) override;

  // IStringInternal
  IUnknown* getObject() override { return asUnknown(); }

 protected:
  UnicodeStringBase() = default;
  ~UnicodeStringBase() override = default;
};

// Thread safety: as UnicodeStringBase.
class UnicodeString : public UnicodeStringBase {
 public:
  bool isEmpty() override { return !chars_ || chars_[0] == 0; }
  int32_t getLength() override;
  char16_t getCharAt(int32_t index) override;
  tresult getChars(StringChars& out) override;
  tresult releaseChars(StringChars& out) override;
  tresult copyTo(char16_t* dest, int32_t size) override;
  tresult toCString(TextEncoding encoding, char* out, int32_t size) override;
  tresult toPascalString(TextEncoding encoding, uint8_t* out, int32_t size) override;
  int32_t compare(IString* other, int32_t flags) override;
  int32_t compareChars(const char16_t* chars, int32_t count) override;
  int32_t indexOf(IString* search, int32_t flags) override;
  IString* substring(int32_t index, int32_t count) override;
  char16_t* const* getTextPointer() override { return &chars_; }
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

  // Stores every byte of `text` and its NUL as one unit, widened as a
  // signed 8-bit value, in a block of exactly 2 * (bytes + 1). Null or
  // empty text changes nothing. kOutOfMemory keeps the old text.
  virtual tresult assignFromCString(const char* text);
  // Returns the block to the heap; the string becomes empty.
  virtual void clearBuffer();

  // The units, or null; for the library's own direct reads.
  const char16_t* chars() const { return chars_; }
  // Bytes in the block.
  int32_t capacity() const { return capacity_; }
  // Grows or shrinks the block for n units and a NUL: 2n + 2 bytes, rounded
  // up to the next multiple of 32 above 2n + 1 unless exact. n <= 0 frees
  // it. False when the heap refuses (nothing changes). Never writes text.
  bool resizeBuffer(int32_t n, bool exact);

 protected:
  UnicodeString() = default;
  ~UnicodeString() override { clearBuffer(); }

  char16_t* chars_ = nullptr;  // text and NUL, or null
  int32_t capacity_ = 0;       // bytes at chars_; 0 when chars_ is null
};

// The only class that is instantiated. Thread safety: as UnicodeStringBase.
class PlatformUnicodeString final : public UnicodeString {
 public:
  // A new empty string with one reference; null when out of memory.
  static PlatformUnicodeString* create() { return new (std::nothrow) PlatformUnicodeString; }

  IString* clone() override;
  PlatformString toPlatformString() override;
  void freePlatformString(PlatformString string) override;
  tresult appendPlatformString(const wchar_t* text) override;

 private:
  PlatformUnicodeString() = default;
  ~PlatformUnicodeString() override = default;
};

// The library's string object behind `string`, or null when the string is
// foreign (does not answer IStringInternal) or null.
UnicodeString* internalString(IString* string);

// Length of a NUL-terminated run of units; 0 for null.
int32_t unitLength(const char16_t* chars);
// Units before the NUL of `chars` (not null), but at most `count` when it is
// not negative: what a copy of count units that stops at a NUL takes.
int32_t unitLength(const char16_t* chars, int32_t count);

// A byte stored as a unit the way the ASCII and constant-string paths store
// it: widened as a signed value, so 0x80-0xFF become U+FF80-U+FFFF.
inline char16_t widenByte(char byte) {
  return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(byte)));
}

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_UNICODE_STRING_H_
