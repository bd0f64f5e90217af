#include "xml/text_block.h"

#include <string.h>

#include "strings/unicode_string.h"

namespace ryx {

String newString(int32_t count, char16_t** units) {
  *units = nullptr;
  PlatformUnicodeString* string = PlatformUnicodeString::create();
  if (!string) return String();
  if (!string->resizeBuffer(count, true)) {
    // Until adopt takes over the reference, a failure has to release it here.
    string->release();
    return String();
  }
  *units = *string->getTextPointer();
  (*units)[count] = 0;
  return String::adopt(string);
}

char16_t* newStringBlock(String* out, int32_t count) {
  char16_t* units = nullptr;
  String made = newString(count, &units);
  // Null `units` means failure, so `*out` keeps its old value.
  if (units) *out = static_cast<String&&>(made);
  return units;
}

bool newStringCopy(String* out, const char16_t* units, int32_t count) {
  if (count <= 0) {
    out->clear();
    return true;
  }
  char16_t* block = newStringBlock(out, count);
  if (!block) return false;
  memcpy(block, units, sizeof(char16_t) * static_cast<size_t>(count));
  return true;
}

}  // namespace ryx
