#include "strings/unicode_utilities.h"

#include <ctype.h>
#include <wctype.h>

#include "core/process_wide.h"
#include "platform/c_locale.h"
#include "platform/character_table.h"

namespace ryx {
// The portable slots run in the "C" locale, so that they do not follow a
// locale the host sets with setlocale.
using platform::cLocale;

bool UnicodeUtilities::isAlpha(char16_t unit) { return iswalpha_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isAlphaNumeric(char16_t unit) { return iswalnum_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isWhitespace(char16_t unit) { return iswspace_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isDigit(char16_t unit) { return iswdigit_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isASCII(char16_t unit) { return unit < 0x80; }
bool UnicodeUtilities::isPrintable(char16_t unit) { return unit >= 0x80 || isprint_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isLowercase(char16_t unit) { return iswlower_l(unit, cLocale()) != 0; }
bool UnicodeUtilities::isUppercase(char16_t unit) { return iswupper_l(unit, cLocale()) != 0; }

// towlower/towupper of a BMP unit in the "C" locale stay in the BMP; the
// check keeps that an invariant should a C library map further.
char16_t UnicodeUtilities::toLowercase(char16_t unit) {
  wint_t mapped = towlower_l(unit, cLocale());
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}
char16_t UnicodeUtilities::toUppercase(char16_t unit) {
  wint_t mapped = towupper_l(unit, cLocale());
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

bool PlatformUnicodeUtilities::isAlpha(char16_t unit) { return platform::isCharAlpha(unit); }
bool PlatformUnicodeUtilities::isAlphaNumeric(char16_t unit) { return platform::isCharAlphaNumeric(unit); }
bool PlatformUnicodeUtilities::isLowercase(char16_t unit) { return platform::isCharLower(unit); }
bool PlatformUnicodeUtilities::isUppercase(char16_t unit) { return platform::isCharUpper(unit); }
char16_t PlatformUnicodeUtilities::toLowercase(char16_t unit) { return platform::charToLower(unit); }
char16_t PlatformUnicodeUtilities::toUppercase(char16_t unit) { return platform::charToUpper(unit); }

IUnicodeUtilities* unicodeUtilities() {
  // Callers borrow it; the module teardown ends it.
  static ProcessWide<PlatformUnicodeUtilities> shared;
  return shared.get();
}

}  // namespace ryx

RYXTEXT_API IUnicodeUtilities* GetUnicodeUtilities() { return ryx::unicodeUtilities(); }
