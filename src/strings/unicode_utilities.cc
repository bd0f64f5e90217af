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
// (wint_t has 16 bits on Windows, hence the test by shifting.)
namespace {
inline char16_t inBmpOr(wint_t mapped, char16_t unit) {
  return (static_cast<uint64_t>(mapped) >> 16) == 0 ? static_cast<char16_t>(mapped) : unit;
}
}  // namespace
char16_t UnicodeUtilities::toLowercase(char16_t unit) { return inBmpOr(towlower_l(unit, cLocale()), unit); }
char16_t UnicodeUtilities::toUppercase(char16_t unit) { return inBmpOr(towupper_l(unit, cLocale()), unit); }

bool WindowsUnicodeUtilities::isAlpha(char16_t unit) { return platform::isCharAlpha(unit); }
bool WindowsUnicodeUtilities::isAlphaNumeric(char16_t unit) { return platform::isCharAlphaNumeric(unit); }
bool WindowsUnicodeUtilities::isLowercase(char16_t unit) { return platform::isCharLower(unit); }
bool WindowsUnicodeUtilities::isUppercase(char16_t unit) { return platform::isCharUpper(unit); }
char16_t WindowsUnicodeUtilities::toLowercase(char16_t unit) { return platform::charToLower(unit); }
char16_t WindowsUnicodeUtilities::toUppercase(char16_t unit) { return platform::charToUpper(unit); }

IUnicodeUtilities* unicodeUtilities() {
  // Callers borrow it; the module teardown ends it.
  static ProcessWide<WindowsUnicodeUtilities> shared;
  return shared.get();
}

}  // namespace ryx

RYXTEXT_API IUnicodeUtilities* GetUnicodeUtilities() { return ryx::unicodeUtilities(); }
