// Classification and simple case mapping of single UTF-16 units, over ICU's
// character properties: what IsCharAlphaW, IsCharAlphaNumericW,
// IsCharUpperW, IsCharLowerW, CharUpperBuffW and CharLowerBuffW give.
//
// A unit is classified as the code point of the same value; a surrogate unit
// is never a letter, digit, upper- or lower-case, and is never mapped.
// All functions are thread-safe and allocate nothing.
#ifndef RYXTEXT_PLATFORM_CHARACTER_TABLE_H_
#define RYXTEXT_PLATFORM_CHARACTER_TABLE_H_

#include <stdint.h>

namespace ryx::platform {

// True for a letter (Unicode alphabetic property).
bool isCharAlpha(char16_t unit);
// True for a letter or a decimal digit (general category Nd).
bool isCharAlphaNumeric(char16_t unit);
// True for an upper-case unit (Unicode Uppercase property).
bool isCharUpper(char16_t unit);
// True for a lower-case unit (Unicode Lowercase property).
bool isCharLower(char16_t unit);

// Maps each of the `length` units to its simple (one-to-one) upper-case or
// lower-case mapping, in place; a unit whose mapping lies outside the BMP, and
// every surrogate, stays unchanged. length <= 0 or null units: nothing.
void charUpperBuffer(char16_t* units, int32_t length);
void charLowerBuffer(char16_t* units, int32_t length);

// The simple mapping of one unit, as the buffer calls apply it.
char16_t charToUpper(char16_t unit);
char16_t charToLower(char16_t unit);

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_CHARACTER_TABLE_H_
