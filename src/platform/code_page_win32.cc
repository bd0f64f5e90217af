// Code-page conversion over MultiByteToWideChar and WideCharToMultiByte,
// flags 0 and no default character, as the string operations specify.
// Where this differs from the ICU build: a character that a code page
// cannot represent may take the system's best-fit mapping (U+00E9 becomes
// "e" in 20127) before it falls back on "?"; code page 0 is the system's
// active code page (GetACP), not always UTF-8.
#include <windows.h>

#include "platform/code_page.h"

namespace ryx::platform {

uint32_t activeCodePage() { return GetACP(); }

bool isSupportedCodePage(uint32_t codePage) {
  switch (codePage) {
    case kCodePageSystem:
    case kCodePageAscii:
    case kCodePageLatin1:
    case kCodePageWindowsLatin1:
    case kCodePageDos:
    case kCodePageMacRoman:
    case kCodePageShiftJis:
    case kCodePageUtf8:
      return true;
    default:
      return false;
  }
}

// Both calls return 0 for a failure, for an output that does not fit and
// for an empty input, which is what the header promises.
int32_t wideToMultiByte(uint32_t codePage, const char16_t* in, int32_t inLength, char* out, int32_t outSize) {
  if (!isSupportedCodePage(codePage) || !in || inLength < -1 || outSize < 0 || inLength == 0) return 0;
  if (!out) outSize = 0;
  return WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(in), inLength, out, outSize, nullptr,
                             nullptr);
}

int32_t multiByteToWide(uint32_t codePage, const char* in, int32_t inLength, char16_t* out, int32_t outSize) {
  if (!isSupportedCodePage(codePage) || !in || inLength < -1 || outSize < 0 || inLength == 0) return 0;
  if (!out) outSize = 0;
  return MultiByteToWideChar(codePage, 0, in, inLength, reinterpret_cast<wchar_t*>(out), outSize);
}

void closeConverters() {}

}  // namespace ryx::platform
