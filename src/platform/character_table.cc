/*
 * Answers units below 0x80 with plain range comparisons and passes the rest to ICU's property and
 * simple mapping functions. The buffer calls run the single-unit mappings over each element in
 * place. No state is shared between calls, and a character stored as a surrogate pair comes
 * through unmapped.
 */
#include "platform/character_table.h"

#include <unicode/uchar.h>

namespace ryx::platform {
namespace {

// The mask keeps the top five bits, so 0xD800 to 0xDFFF match: 0xDC01 gives 0xD800, while 0xE000
// stays 0xE000.
inline bool isSurrogate(char16_t unit) { return (unit & 0xF800) == 0xD800; }

}  // namespace

// ICU gives surrogate code points the category Cs and no properties, so the
// surrogate rule of the header holds without a test of its own here.
bool isCharAlpha(char16_t unit) {
  // Setting bit 0x20 folds case, so one range covers both: 'A' (0x41) becomes 0x61, while '@'
  // (0x40) becomes 0x60, just below 'a'.
  if (unit < 0x80) return (unit | 0x20) >= 'a' && (unit | 0x20) <= 'z';
  return u_isUAlphabetic(unit);
}

bool isCharAlphaNumeric(char16_t unit) {
  if (unit < 0x80) return ((unit | 0x20) >= 'a' && (unit | 0x20) <= 'z') || (unit >= '0' && unit <= '9');
  return u_isUAlphabetic(unit) || u_isdigit(unit);
}

bool isCharUpper(char16_t unit) {
  if (unit < 0x80) return unit >= 'A' && unit <= 'Z';
  return u_isUUppercase(unit);
}

bool isCharLower(char16_t unit) {
  if (unit < 0x80) return unit >= 'a' && unit <= 'z';
  return u_isULowercase(unit);
}

char16_t charToUpper(char16_t unit) {
  if (unit < 0x80) return unit >= 'a' && unit <= 'z' ? unit - 0x20 : unit;
  if (isSurrogate(unit)) return unit;
  UChar32 mapped = u_toupper(unit);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

char16_t charToLower(char16_t unit) {
  if (unit < 0x80) return unit >= 'A' && unit <= 'Z' ? unit + 0x20 : unit;
  if (isSurrogate(unit)) return unit;
  UChar32 mapped = u_tolower(unit);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

void charUpperBuffer(char16_t* units, int32_t length) {
  if (!units) return;
  // One unit in, one out: U+00DF, whose full upper case is "SS", stays as it is.
  for (int32_t i = 0; i < length; ++i) units[i] = charToUpper(units[i]);
}

void charLowerBuffer(char16_t* units, int32_t length) {
  if (!units) return;
  for (int32_t i = 0; i < length; ++i) units[i] = charToLower(units[i]);
}

}  // namespace ryx::platform
