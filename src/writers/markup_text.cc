#include "writers/markup_text.h"

#include <string.h>

#include "codecs/utf16.h"
#include "strings/string_units.h"
#include "strings/unicode_string.h"
#include "xml/writer_output.h"

namespace ryx {

void appendDecimal(LineBuilder& out, uint32_t value) {
  char digits[12];
  int32_t count = formatDecimal(value, digits);
  out.asciiBytes(digits, count);
}

namespace {

bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char16_t c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether XML 1.0 allows the code point in a document.
bool isXmlCharacter(uint32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the well-formed reference whose "&" is units[0]: "&name;"
// with an XML name, "&#N;" or "&#xH;" naming a character XML allows; 0
// when none starts there.
int32_t referenceLength(const char16_t* units, int32_t count) {
  if (count < 3) return 0;
  int32_t i = 1;
  if (units[i] == '#') {
    ++i;
    bool hex = i < count && units[i] == 'x';
    if (hex) ++i;
    int32_t first = i;
    uint32_t value = 0;
    for (; i < count && (hex ? isHexDigit(units[i]) : isDigit(units[i])); ++i) {
      char16_t c = units[i];
      uint32_t digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * (hex ? 16 : 10) + digit;
      if (value > 0x10FFFF) value = 0x110000;  // saturates: no overflow
    }
    if (i == first || i >= count || units[i] != ';' || !isXmlCharacter(value)) return 0;
    return i + 1;
  }
  int32_t end = 1;
  while (end < count && units[end] != ';' && units[end] != '&') ++end;
  if (end >= count || units[end] != ';' || !isXmlName(units + 1, end - 1)) return 0;
  return end + 1;
}

}  // namespace

void appendAttributeValue(LineBuilder& out, const String& text) {
  const char16_t* units = text.text();
  const int32_t count = units ? unitCount(text) : 0;
  for (int32_t i = 0; i < count; ++i) {
    char16_t c = units[i];
    switch (c) {
      case u'&': {
        // A reference the caller wrote stays one; a bare "&" becomes one.
        int32_t length = referenceLength(units + i, count - i);
        if (length > 0) {
          out.copy(units + i, length);
          i += length - 1;
        } else {
          out.reference("amp");
        }
        continue;
      }
      case u'"':
        out.reference("quot");
        continue;
      case u'<':
        out.reference("lt");
        continue;
      case u'>':
        out.reference("gt");
        continue;
      case u'\'':
        out.number(39);
        continue;
      case u'\t':
      case u'\n':
      case u'\r':
        // As references: a reader would turn them into spaces.
        out.number(c);
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) continue;  // no XML form
    if (utf16::isHighSurrogate(c) && i + 1 < count && utf16::isLowSurrogate(units[i + 1])) {
      out.copy(units + i, 2);
      ++i;
    } else if (utf16::isHighSurrogate(c) || utf16::isLowSurrogate(c)) {
      out.unit(0xFFFD);  // half a pair: no character
    } else {
      out.unit(c);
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
