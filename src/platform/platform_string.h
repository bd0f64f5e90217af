// The wide string of appendPlatformString.
//
// On Linux a wide string (wchar_t*) is NUL-terminated UTF-32, wchar_t being
// 32 bits here. (A platform string, PlatformString, is simply a NUL-terminated
// UTF-16 copy that the string object allocates from the library heap; ICU
// takes it as it is.)
#ifndef RYXTEXT_PLATFORM_PLATFORM_STRING_H_
#define RYXTEXT_PLATFORM_PLATFORM_STRING_H_

#include <stdint.h>
#include <wchar.h>

namespace ryx::platform {

// Converts the wide string `text` up to its NUL (not counted; null: empty)
// to UTF-16: values above U+FFFF become surrogate pairs, values that are no
// Unicode scalar value (surrogates, above U+10FFFF) become U+FFFD. When
// `out` is null or `outSize` is 0, returns the units needed. Otherwise
// writes into out and returns the units written (no NUL appended), or -1 when
// they do not fit in outSize (or outSize is negative).
int32_t wideStringToUtf16(const wchar_t* text, char16_t* out, int32_t outSize);

// Windows only (platform_string_win32.cc): a system string (SysAllocString)
// holding `text` up to its NUL, null when out of memory; and its freeing
// (SysFreeString; null is ignored).
char16_t* allocateSystemString(const char16_t* text);
void freeSystemString(char16_t* string);

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_PLATFORM_STRING_H_
