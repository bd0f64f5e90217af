// Classification and case mapping over the Windows character functions of
// user32. A unit is asked of the system as it is; the system's tables say
// what a surrogate unit is (none of them is a letter or has a case there).
#include <windows.h>

#include "platform/character_table.h"

namespace ryx::platform {

bool isCharAlpha(char16_t unit) { return IsCharAlphaW(unit) != FALSE; }
bool isCharAlphaNumeric(char16_t unit) { return IsCharAlphaNumericW(unit) != FALSE; }
bool isCharUpper(char16_t unit) { return IsCharUpperW(unit) != FALSE; }
bool isCharLower(char16_t unit) { return IsCharLowerW(unit) != FALSE; }

void charUpperBuffer(char16_t* units, int32_t length) {
  if (!units || length <= 0) return;
  CharUpperBuffW(reinterpret_cast<wchar_t*>(units), static_cast<DWORD>(length));
}

void charLowerBuffer(char16_t* units, int32_t length) {
  if (!units || length <= 0) return;
  CharLowerBuffW(reinterpret_cast<wchar_t*>(units), static_cast<DWORD>(length));
}

// One unit mapped in place with a length of 1, as the buffer calls map it.
char16_t charToUpper(char16_t unit) {
  charUpperBuffer(&unit, 1);
  return unit;
}

char16_t charToLower(char16_t unit) {
  charLowerBuffer(&unit, 1);
  return unit;
}

}  // namespace ryx::platform
