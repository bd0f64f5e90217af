// The platform string of toPlatformString/freePlatformString and the wide
// string of appendPlatformString.
//
// On Linux a platform string (PlatformString, char16_t*) is a NUL-terminated
// UTF-16 copy allocated from the library heap; only freePlatformString may
// free it. A wide string (wchar_t*) is NUL-terminated UTF-32, wchar_t being
// 32 bits here.
#ifndef RYXTEXT_PLATFORM_PLATFORM_STRING_H_
#define RYXTEXT_PLATFORM_PLATFORM_STRING_H_

#include <stdint.h>
#include <wchar.h>

#include "ryxtext/strings.h"

namespace ryx::platform {

// A copy of `text` up to its NUL (null: an empty string), which the caller
// owns and frees with freePlatformString. Null when out of memory.
PlatformString allocPlatformString(const char16_t* text);

// As allocPlatformString for the first `length` units of `text` (which may
// contain NULs); the copy gets a NUL after them. Null when out of memory or
// when length is negative.
PlatformString allocPlatformStringN(const char16_t* text, int32_t length);

// Frees a string made by allocPlatformString; null is ignored.
void freePlatformString(PlatformString string);

// Converts the wide string `text` up to its NUL (not counted; null: empty)
// to UTF-16: values above U+FFFF become surrogate pairs, values that are no
// Unicode scalar value (surrogates, above U+10FFFF) become U+FFFD. When
// `out` is null or `outSize` is 0, returns the units needed. Otherwise
// writes into out and returns the units written (no NUL appended), or -1 when
// they do not fit in outSize (or outSize is negative).
int32_t wideStringToUtf16(const wchar_t* text, char16_t* out, int32_t outSize);

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_PLATFORM_STRING_H_
