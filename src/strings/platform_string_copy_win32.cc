// The platform strings of PlatformUnicodeString on Windows: automation
// strings (SysAllocString, freed by SysFreeString, in the platform layer),
// as the system's own calls take them.
#include "platform/platform_string.h"
#include "strings/unicode_string.h"

namespace ryx {

PlatformString PlatformUnicodeString::toPlatformString() {
  static constexpr char16_t kEmptyText[1] = {0};
  return platform::allocateSystemString(chars_ ? chars_ : kEmptyText);
}

void PlatformUnicodeString::freePlatformString(PlatformString string) { platform::freeSystemString(string); }

}  // namespace ryx
