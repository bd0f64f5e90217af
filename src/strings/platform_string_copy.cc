// The platform strings of PlatformUnicodeString: NUL-terminated UTF-16
// copies on the library heap, which ICU takes as they are.
#include <string.h>

#include "core/heap.h"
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

}  // namespace ryx
