#include "strings/string_units.h"

#include <string.h>

#include "codecs/utf8.h"
#include "strings/unicode_string.h"

namespace ryx {
namespace {

// Decodes `length` (> 0) bytes of UTF-8 into `out` (room for `length`
// units, which is always enough: every unit takes at least one byte, and
// every U+FFFD replaces one byte or more); returns the units written.
int32_t decodeRepairing(const char* bytes, int32_t length, char16_t* out) {
  int32_t units = utf8::decodeToUtf16(bytes, length, out);
  if (units >= 0) return units;
  units = 0;
  for (int32_t at = 0; at < length;) {
    int32_t valid = utf8::validPrefix(bytes + at, length - at);
    units += utf8::decodeToUtf16(bytes + at, valid, out + units);
    at += valid;
    if (at < length) {
      out[units++] = static_cast<char16_t>(utf8::kReplacement);
      at += utf8::illFormedSubpart(bytes + at, length - at);
    }
  }
  return units;
}

}  // namespace

char16_t* newStringUnits(String* out, int32_t count) {
  PlatformUnicodeString* string = PlatformUnicodeString::create();
  if (!string) return nullptr;
  if (!string->resizeBuffer(count, true)) {
    string->release();
    return nullptr;
  }
  char16_t* units = *string->getTextPointer();
  units[count] = 0;
  *out = String::adopt(string);
  return units;
}

bool newStringCopy(String* out, const char16_t* units, int32_t count) {
  if (count <= 0) {
    out->clear();
    return true;
  }
  char16_t* block = newStringUnits(out, count);
  if (!block) return false;
  memcpy(block, units, sizeof(char16_t) * static_cast<size_t>(count));
  return true;
}

bool newStringFromUtf8(String* out, const char* bytes, int32_t length) {
  if (length <= 0) {
    out->clear();
    return true;
  }
  // Room for as many units as bytes: exact for ASCII, the usual text.
  char16_t* units = newStringUnits(out, length);
  if (!units) return false;
  units[decodeRepairing(bytes, length, units)] = 0;
  return true;
}

bool assignUtf8(PlatformUnicodeString* string, const char* bytes, int32_t length) {
  char16_t* chars = *string->getTextPointer();
  if (length <= 0) {
    if (chars) chars[0] = 0;
    return true;
  }
  if (string->capacity() < 2 * static_cast<int64_t>(length) + 2) {
    if (!string->resizeBuffer(length, false)) {
      if (chars) chars[0] = 0;
      return false;
    }
    chars = *string->getTextPointer();
  }
  chars[decodeRepairing(bytes, length, chars)] = 0;
  return true;
}

}  // namespace ryx
