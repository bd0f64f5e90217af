/*
 * Turns UTF-32 text into UTF-16 in one loop that either counts units or stores them.
 */
#include "platform/platform_string.h"

namespace ryx::platform {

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
    // Checked before either half is stored, so a pair is never split; units already written stay
    // in out.
    if (written + units > outSize) return -1;
    if (units == 2) {
      // 0xD7C0 is 0xD800 less 0x10000 >> 10, so U+1F600 gives D83D, then DE00.
      out[written++] = static_cast<char16_t>(0xD7C0 + (value >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(value);
    }
  }
  return written;
}

}  // namespace ryx::platform
