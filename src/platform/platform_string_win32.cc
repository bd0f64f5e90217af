// <windows.h> first: the other system headers build on it.
#include <windows.h>
//
#include <oleauto.h>

#include "platform/platform_string.h"

namespace ryx::platform {

// A wide string is UTF-16 already on Windows: the units are copied as they
// are, unpaired surrogates included (the system's own strings may hold
// them, and every string object holds any unit).
int32_t wideStringToUtf16(const wchar_t* text, char16_t* out, int32_t outSize) {
  static_assert(sizeof(wchar_t) == 2, "wide strings are UTF-16 here");
  if (outSize < 0) return -1;
  if (!text) return 0;
  int32_t length = 0;
  while (text[length]) ++length;
  if (!out || outSize == 0) return length;
  if (length > outSize) return -1;
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<char16_t>(text[i]);
  return length;
}

char16_t* allocateSystemString(const char16_t* text) {
  return reinterpret_cast<char16_t*>(SysAllocString(reinterpret_cast<const wchar_t*>(text)));
}

void freeSystemString(char16_t* string) { SysFreeString(reinterpret_cast<BSTR>(string)); }

}  // namespace ryx::platform
