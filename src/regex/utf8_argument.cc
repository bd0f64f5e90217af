#include "regex/utf8_argument.h"

#include <string.h>

#include "codecs/utf16.h"
#include "core/heap.h"

namespace ryx {
namespace {

// UTF-16 to UTF-8 in one pass, with the bytes IString::toCString('UTF8')
// gives: a valid pair is one 4-byte sequence, an unpaired surrogate becomes
// U+FFFD. `out` has room for 3 bytes a unit and the NUL. Returns the bytes
// written before the NUL.
size_t encodeUtf8(const char16_t* in, int32_t units, char* out) {
  char* start = out;
  const char16_t* end = in + units;
  while (in < end) {
    uint32_t unit = *in++;
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
      *out++ = static_cast<char>(0xC0 | (unit >> 6));
      *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      uint32_t codePoint = unit;
      if (utf16::isHighSurrogate(unit) && in < end && utf16::isLowSurrogate(*in)) {
        codePoint = utf16::combineSurrogates(unit, *in++);
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      } else {
        if (utf16::isHighSurrogate(unit) || utf16::isLowSurrogate(unit)) codePoint = 0xFFFD;
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
      }
      *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
  }
  *out = 0;
  return static_cast<size_t>(out - start);
}

}  // namespace

Utf8Argument::Utf8Argument(const String* text) {
  int32_t units = text ? text->length() : 0;
  if (units == 0) {
    text_ = "";
    return;
  }
  if (units > kMostUnits) return;
  size_t room = 4 * static_cast<size_t>(units) + 1;
  char* out = inline_;
  if (room > kInlineBytes) {
    block_ = static_cast<char*>(heap::allocate(room));
    if (!block_) return;
    out = block_;
  }
  length_ = encodeUtf8(text->text(), units, out);
  text_ = out;
}

Utf8Argument::~Utf8Argument() { heap::free(block_); }

}  // namespace ryx
