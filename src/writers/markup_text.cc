#include "writers/markup_text.h"

#include <string.h>

#include "strings/unicode_string.h"
#include "xml/text_block.h"

namespace ryx {

void appendDecimal(LineBuilder& out, uint32_t value) {
  char digits[12];
  int32_t count = formatDecimal(value, digits);
  out.asciiBytes(digits, count);
}

void appendAttributeValue(LineBuilder& out, const String& text) {
  for (const char16_t* at = text.text(); at && *at; ++at) {
    switch (*at) {
      case u'&':
        out.reference("amp");
        break;
      case u'"':
        out.reference("quot");
        break;
      case u'<':
        out.reference("lt");
        break;
      case u'>':
        out.reference("gt");
        break;
      case u'\'':
        out.number(39);
        break;
      default:
        out.unit(*at);
    }
  }
}

tresult finishMarkup(const LineBuilder& markup, String& out) {
  if (markup.failed()) return kOutOfMemory;
  int32_t count = markup.length();
  // A caller that formats into the same value over and over holds its
  // string alone: the markup goes into that string's block when it fits,
  // which saves a string object per element.
  UnicodeString* own = internalString(out.get());
  if (own && count > 0 && own->capacity() / 2 > count && own->isSoleReference()) {
    char16_t* block = *own->getTextPointer();
    memcpy(block, markup.units(), sizeof(char16_t) * static_cast<size_t>(count));
    block[count] = 0;
    return kResultOk;
  }
  return newStringCopy(&out, markup.units(), count) ? kResultOk : kOutOfMemory;
}

}  // namespace ryx
