// Helpers the formatters and the RTF escaper share over the writer
// family's LineBuilder: decimal numbers, attribute values, and the finished
// markup as a string.
#ifndef RYXTEXT_WRITERS_MARKUP_TEXT_H_
#define RYXTEXT_WRITERS_MARKUP_TEXT_H_

#include <ryxtext/strings.h>

#include "escaping/line_builder.h"

namespace ryx {

// The value in decimal, without leading zeros.
void appendDecimal(LineBuilder& out, uint32_t value);

// The text as the value of a double-quoted attribute (an anchor name, a
// link target): "\"", "<" and ">" become the references quot, lt and gt,
// "'" the reference #39, tab, line feed and carriage return numeric
// references; the other controls, U+FFFE and U+FFFF are dropped and half a
// surrogate pair becomes U+FFFD. "&" becomes the reference amp unless it
// begins a well-formed reference ("&name;", "&#N;", "&#xH;"), which is kept:
// a URL escaped already passes unchanged, a raw one comes out valid.
void appendAttributeValue(LineBuilder& out, const String& text);

// out = the units of `markup` as a new string. kResultOk; kOutOfMemory
// (out unchanged) when the builder failed or the string could not be made.
tresult finishMarkup(const LineBuilder& markup, String& out);

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_MARKUP_TEXT_H_
