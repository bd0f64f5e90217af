// New string objects filled in place: the escaper and the parser know the
// length of a result before they write it, so each result is one block of
// exactly that size instead of a string grown step by step.
#ifndef RYXTEXT_XML_TEXT_BLOCK_H_
#define RYXTEXT_XML_TEXT_BLOCK_H_

#include <ryxtext/strings.h>

namespace ryx {

// A new string object whose text is `count` (> 0) units, NUL stored after
// them; `*units` receives the units to fill (all of them must be written
// before the string is used), or null when memory runs out (the value is
// then the empty string).
String newString(int32_t count, char16_t** units);

// Makes `*out` a new string object whose text is `count` (> 0) units, NUL
// stored after them, and returns the units to fill (all of them must be
// written before the string is used). Null when memory runs out; `*out` is
// then unchanged.
char16_t* newStringBlock(String* out, int32_t count);

// Makes `*out` a new string holding `count` units of `units` (count 0: the
// empty string). False when memory runs out (`*out` unchanged).
bool newStringCopy(String* out, const char16_t* units, int32_t count);

// The units of `text` as its object counts them (getLength), U+0000 among
// them included: what a writer takes whole. String::length() stops at the
// first NUL.
inline int32_t unitCount(const String& text) { return text.get() ? text.get()->getLength() : 0; }

}  // namespace ryx

#endif  // RYXTEXT_XML_TEXT_BLOCK_H_
