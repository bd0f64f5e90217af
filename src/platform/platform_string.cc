#include "platform/platform_string.h"

#include "core/heap.h"

namespace ryx::platform {

PlatformString allocPlatformString(const char16_t* text) {
  int32_t length = 0;
  if (text) {
    while (text[length]) ++length;
  }
  return allocPlatformStringN(text, length);
}

PlatformString allocPlatformStringN(const char16_t* text, int32_t length) {
  if (length < 0 || (length > 0 && !text)) return nullptr;
  auto* copy = static_cast<char16_t*>(heap::allocate((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  for (int32_t i = 0; i < length; ++i) copy[i] = text[i];
  copy[length] = 0;
  return copy;
}

void freePlatformString(PlatformString string) { heap::free(string); }

int32_t wideStringToUtf16(const wchar_t* text, char16_t* out, int32_t outSize) {
  static_assert(sizeof(wchar_t) == 4, "wide strings are UTF-32 here");
  if (outSize < 0) return -1;
  if (!text) return 0;
  bool count = !out || outSize == 0;
  int32_t written = 0;
  for (; *text; ++text) {
    uint32_t value = static_cast<uint32_t>(*text);
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
    int32_t units = value > 0xFFFF ? 2 : 1;
    if (count) {
      written += units;
      continue;
    }
    if (written + units > outSize) return -1;
    if (units == 2) {
      out[written++] = static_cast<char16_t>(0xD7C0 + (value >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(value);
    }
  }
  return written;
}

}  // namespace ryx::platform
