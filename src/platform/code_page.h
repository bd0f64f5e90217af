// Conversion between UTF-16 and the 8-bit code pages of the text encodings:
// 20127 (US-ASCII), 28591 (ISO-8859-1), 1252 (Windows Latin 1), 437 (DOS),
// 10000 (Mac Roman), 932 (Shift-JIS, Windows variant), 65001 (UTF-8), and
// 0, the system's own (see activeCodePage). Both calls have the two-pass
// shape of WideCharToMultiByte/MultiByteToWideChar: ask for the size, then
// convert into room of that size.
//
// ASCII-only text and UTF-8 take direct paths; the other code pages go
// through ICU converters opened once and closed by closeConverters at module
// teardown.
#ifndef RYXTEXT_PLATFORM_CODE_PAGE_H_
#define RYXTEXT_PLATFORM_CODE_PAGE_H_

#include <stdint.h>

namespace ryx::platform {

constexpr uint32_t kCodePageSystem = 0;
constexpr uint32_t kCodePageAscii = 20127;
constexpr uint32_t kCodePageLatin1 = 28591;
constexpr uint32_t kCodePageWindowsLatin1 = 1252;
constexpr uint32_t kCodePageDos = 437;
constexpr uint32_t kCodePageMacRoman = 10000;
constexpr uint32_t kCodePageShiftJis = 932;
constexpr uint32_t kCodePageUtf8 = 65001;

// What code page 0 means here. On Linux the system's text is UTF-8, so this
// is 65001, whatever the locale says.
uint32_t activeCodePage();

// True for the code pages listed above (0 included).
bool isSupportedCodePage(uint32_t codePage);

// Converts UTF-16 to `codePage`. `inLength` -1 means up to and including
// the NUL, which is converted and counted too; 0 converts nothing. When `out`
// is null or `outSize` is 0, returns the number of bytes the conversion needs
// and writes nothing. Otherwise converts into `out` and returns the bytes
// written; a NUL may follow them when room is left. Returns 0 on failure:
// unsupported code page, null `in`, inLength below -1, negative outSize, or
// output that does not fit in outSize (out's content is then unspecified).
// A character the code page cannot represent, and an unpaired surrogate,
// becomes "?" (one per code point); in UTF-8 an unpaired surrogate becomes
// U+FFFD (EF BF BD), as the Windows call gives it.
int32_t wideToMultiByte(uint32_t codePage, const char16_t* in, int32_t inLength, char* out, int32_t outSize);

// Converts `codePage` to UTF-16, with the same shape as wideToMultiByte;
// the counts are UTF-16 units. A malformed or unmapped byte sequence becomes
// U+FFFD. Returns 0 on failure (same cases as above).
int32_t multiByteToWide(uint32_t codePage, const char* in, int32_t inLength, char16_t* out, int32_t outSize);

// Closes every converter opened so far. Called once, by the module teardown,
// when no other call can run; a later call opens them again on first use.
void closeConverters();

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_CODE_PAGE_H_
