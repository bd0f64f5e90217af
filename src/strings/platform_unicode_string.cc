// The operation of PlatformUnicodeString that takes text from the
// platform: wide strings (UTF-32 on Linux, UTF-16 on Windows, converted by
// the platform layer). The platform strings are in platform_string_copy.cc
// and platform_string_copy_win32.cc.
#include <stdint.h>

#include "platform/platform_string.h"
#include "strings/unicode_string.h"

namespace ryx {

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
