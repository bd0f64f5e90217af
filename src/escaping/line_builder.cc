#include "escaping/line_builder.h"

namespace ryx {

int32_t copyUnitsAsUtf8Slowly(uint8_t* to, const char16_t* from, int32_t count, int32_t* pairs) {
  int32_t size = 0;
  for (int32_t i = 0; i < count;) {
    i += utf8::fromUtf16BeforeSurrogate(from + i, count - i, reinterpret_cast<char*>(to + size), &size);
    if (i == count) break;
    uint32_t codePoint = from[i++];
    if (utf16::isHighSurrogate(codePoint) && i < count && utf16::isLowSurrogate(from[i])) {
      codePoint = utf16::combineSurrogates(codePoint, from[i++]);
      ++*pairs;
    }
    size += unicode::putUtf8(codePoint, to + size);
  }
  return size;
}

int32_t formatDecimal(uint32_t value, char* digits) {
  char reversed[10];
  int32_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int32_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

void LineBuilder::reference(const char* name) {
  unit('&');
  ascii(name);
  unit(';');
}

void LineBuilder::number(uint32_t value) {
  char digits[10];
  int32_t count = formatDecimal(value, digits);
  if (!fits(count + 3)) return;
  char16_t* to = units_.extend(count + 3);
  *to++ = '&';
  *to++ = '#';
  for (int32_t i = 0; i < count; ++i) *to++ = static_cast<char16_t>(digits[i]);
  *to = ';';
}

}  // namespace ryx
