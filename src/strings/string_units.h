// The one way the library's own code makes a string object from units it
// has (UTF-16, or UTF-8 from a parser): the length is known before the text
// is written, so each result is one block of that size instead of a string
// grown step by step. Also the count of units a writer takes from a String.
//
// Every maker has the same failure: it returns false (or null) when memory
// runs out and leaves `*out` as it was.
#ifndef RYXTEXT_STRINGS_STRING_UNITS_H_
#define RYXTEXT_STRINGS_STRING_UNITS_H_

#include <ryxtext/strings.h>
#include <stdint.h>

namespace ryx {

class PlatformUnicodeString;

// Makes `*out` a new string object of `count` (> 0) units, NUL stored after
// them, and returns the units to fill: all of them must be written before
// the string is used.
char16_t* newStringUnits(String* out, int32_t count);

// Makes `*out` a new string holding the `count` units at `units` (count 0:
// the shared empty string).
bool newStringCopy(String* out, const char16_t* units, int32_t count);

// Makes `*out` a new string holding the `length` bytes at `bytes` decoded
// from UTF-8 (length 0: the shared empty string). Each maximal ill-formed
// subpart becomes one U+FFFD, as the string's own conversion makes it; a
// zero byte ends the text, as a NUL unit ends any string's text.
bool newStringFromUtf8(String* out, const char* bytes, int32_t length);

// As newStringFromUtf8 into `string`, which nobody else holds: its text
// becomes the decoded bytes, its block reused when large enough. False when
// memory runs out (the text is then empty).
bool assignUtf8(PlatformUnicodeString* string, const char* bytes, int32_t length);

// The units of `text` as its object counts them (getLength), U+0000 among
// them included: what a writer takes whole. String::length() stops at the
// first NUL.
inline int32_t unitCount(const String& text) { return text.get() ? text.get()->getLength() : 0; }

}  // namespace ryx

#endif  // RYXTEXT_STRINGS_STRING_UNITS_H_
