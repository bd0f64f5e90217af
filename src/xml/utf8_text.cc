/*
 * Converts UTF-8 to a UTF-16 string in two passes: one measures the result, the other fills it.
 */
#include "xml/utf8_text.h"

#include <string.h>

#include "xml/text_block.h"

namespace ryx {

String stringFromUtf8(const char* text, bool* ok) {
  int32_t length = text ? static_cast<int32_t>(strlen(text)) : 0;
  // Handled apart because newString needs a count above 0.
  if (length == 0) {
    String empty;
    *ok = empty.get() != nullptr;
    return empty;
  }
  char16_t* units = nullptr;
  String result = newString(utf8::utf16LengthOf(text, length), &units);
  *ok = units != nullptr;
  if (units) units[utf8::decodeTrusted(text, length, units)] = 0;  // fewer only for malformed input
  return result;
}

}  // namespace ryx
