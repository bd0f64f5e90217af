// Helpers the formatters and the RTF escaper share over the writer
// family's LineBuilder: decimal numbers, attribute values, and the finished
// markup as a string.
#ifndef RYXTEXT_WRITERS_MARKUP_TEXT_H_
#define RYXTEXT_WRITERS_MARKUP_TEXT_H_

#include <ryxtext/strings.h>

#include "xml/line_builder.h"

namespace ryx {

// The value in decimal, without leading zeros.
void appendDecimal(LineBuilder& out, uint32_t value);

// The text as the value of a double-quoted attribute: "&", "\"", "<" and
// ">" become the references amp, quot, lt and gt and "'" the reference #39,
// so that text from outside can neither end the attribute nor open a tag.
void appendAttributeValue(LineBuilder& out, const String& text);

// out = the units of `markup` as a new string. kResultOk; kOutOfMemory
// (out unchanged) when the builder failed or the string could not be made.
tresult finishMarkup(const LineBuilder& markup, String& out);

}  // namespace ryx

#endif  // RYXTEXT_WRITERS_MARKUP_TEXT_H_
