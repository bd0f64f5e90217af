// What the platform's own tables decide, as rules for the tests that meet
// them: the system's code page and the best-fit mapping of code-page
// conversions. ICU and POSIX here; Win32 in the Windows build.
#ifndef RYXTEXT_TESTS_SUPPORT_PLATFORM_RULES_H_
#define RYXTEXT_TESTS_SUPPORT_PLATFORM_RULES_H_

#include "platform/code_page.h"

namespace testing_support {

// Whether the 8-bit conversions are the system's (Windows) rather than ICU's.
#if defined(_WIN32)
constexpr bool kSystemConverters = true;
#else
constexpr bool kSystemConverters = false;
#endif

// kEncodingSystem is the system's code page: UTF-8 on Linux, the active
// ANSI code page on Windows (GetACP; 1252 under Wine).
inline bool systemIsUtf8() { return ryx::platform::activeCodePage() == ryx::platform::kCodePageUtf8; }

// U+00E9 in the system's code page: two bytes of UTF-8, or one of 1252.
inline const char* systemAcuteE() { return systemIsUtf8() ? "\xc3\xa9" : "\xe9"; }

// A character that a code page lacks becomes "?" (ICU), or the system's best
// fit where there is one (Windows: U+00E9 becomes "e" in US-ASCII).
inline bool convertsBestFit() {
  char out[2] = {};
  const char16_t acute[] = {0x00E9};
  return ryx::platform::wideToMultiByte(ryx::platform::kCodePageAscii, acute, 1, out, 1) == 1 && out[0] == 'e';
}

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_PLATFORM_RULES_H_
