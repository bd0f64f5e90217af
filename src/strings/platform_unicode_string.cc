// The operations of PlatformUnicodeString that hand text to and from the
// platform: platform strings (heap-allocated UTF-16 copies) and wide strings
// (UTF-32 on Linux, converted to UTF-16 by the platform layer).
#include <stdint.h>

#include "platform/platform_string.h"
#include "strings/unicode_string.h"

namespace ryx {

PlatformString PlatformUnicodeString::toPlatformString() { return platform::allocPlatformString(chars_); }

void PlatformUnicodeString::freePlatformString(PlatformString string) {
  if (string) platform::freePlatformString(string);
}

tresult PlatformUnicodeString::appendPlatformString(const wchar_t* text) {
  if (!text) return kResultOk;
  // Two passes: count the UTF-16 units, then convert into the reserved end.
  int32_t units = platform::wideStringToUtf16(text, nullptr, 0);
  if (units <= 0) return kResultOk;
  int32_t length = getLength();
  if (static_cast<int64_t>(length) + units > INT32_MAX) return kOutOfMemory;
  if (!resizeBuffer(length + units, false)) return kOutOfMemory;
  int32_t written = platform::wideStringToUtf16(text, chars_ + length, units);
  chars_[length + (written > 0 ? written : 0)] = 0;
  return kResultOk;
}

}  // namespace ryx
