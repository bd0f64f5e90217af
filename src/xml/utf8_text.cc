#include "xml/utf8_text.h"

#include <string.h>

#include "codecs/utf16.h"
#include "xml/text_block.h"

namespace ryx {

int32_t utf16LengthOf(const char* text, int32_t length) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  int32_t units = 0;
  int32_t i = 0;
  // ASCII eight bytes at a time: each byte one unit.
  while (i + 8 <= length) {
    uint64_t word;
    memcpy(&word, bytes + i, 8);
    if (word & 0x8080808080808080ull) break;
    units += 8;
    i += 8;
  }
  // Every byte but a continuation byte starts a unit; a 4-byte lead starts
  // two.
  for (; i < length; ++i) {
    uint8_t byte = bytes[i];
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  return units;
}

int32_t utf8ToUtf16(const char* text, int32_t length, char16_t* out) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  char16_t* start = out;
  int32_t i = 0;
  while (i < length) {
    // Runs of ASCII (most markup and much text) eight bytes at a time.
    while (i + 8 <= length) {
      uint64_t word;
      memcpy(&word, bytes + i, 8);
      if (word & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k) out[k] = bytes[i + k];
      out += 8;
      i += 8;
    }
    if (i >= length) break;
    uint32_t byte = bytes[i];
    if (byte < 0x80) {
      *out++ = static_cast<char16_t>(byte);
      ++i;
      continue;
    }
    int32_t extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    uint32_t codePoint = byte & (0x3F >> extra);
    if (extra == 0) {
      ++i;  // a stray continuation byte: no unit was counted for it
      continue;
    }
    bool good = true;
    for (int32_t k = 1; good && k <= extra; ++k) {
      if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80) good = false;
      if (!good) break;
      codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
    }
    if (!good) {
      *out++ = 0xFFFD;  // counted as the one unit of its lead byte
      ++i;
      continue;
    }
    i += extra + 1;
    if (codePoint > 0xFFFF) {
      *out++ = static_cast<char16_t>(utf16::highSurrogate(codePoint));
      *out++ = static_cast<char16_t>(utf16::lowSurrogate(codePoint));
    } else {
      *out++ = static_cast<char16_t>(codePoint);
    }
  }
  return static_cast<int32_t>(out - start);
}

String stringFromUtf8(const char* text, bool* ok) {
  int32_t length = text ? static_cast<int32_t>(strlen(text)) : 0;
  if (length == 0) {
    String empty;
    *ok = empty.get() != nullptr;
    return empty;
  }
  char16_t* units = nullptr;
  String result = newString(utf16LengthOf(text, length), &units);
  *ok = units != nullptr;
  if (units) units[utf8ToUtf16(text, length, units)] = 0;  // fewer only for malformed input
  return result;
}

}  // namespace ryx
