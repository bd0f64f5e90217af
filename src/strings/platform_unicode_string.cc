// The operations of PlatformUnicodeString that hand text to and from the
// platform: platform strings (NUL-terminated UTF-16 copies on the library
// heap) and wide strings (UTF-32 on Linux, converted to UTF-16 by the
// platform layer).
#include <stdint.h>
#include <string.h>

#include "core/heap.h"
#include "platform/platform_string.h"
#include "strings/unicode_string.h"

namespace ryx {

PlatformString PlatformUnicodeString::toPlatformString() {
  size_t bytes = (static_cast<size_t>(getLength()) + 1) * sizeof(char16_t);
  auto* copy = static_cast<char16_t*>(heap::allocate(bytes));
  if (!copy) return nullptr;
  if (chars_) {
    memcpy(copy, chars_, bytes);
  } else {
    copy[0] = 0;
  }
  return copy;
}

void PlatformUnicodeString::freePlatformString(PlatformString string) { heap::free(string); }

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
