/*
 * Writes raw text so that characters beyond the encoding's range survive as numeric references.
 */
#include "writers/document_output.h"

#include "codecs/utf16.h"

namespace ryx {

tresult DocumentOutput::emitTextWithin(const String& text, bool appendLineEnd) {
  if (!isOpen()) return kUnexpected;
  const uint32_t highest = highestCodePoint();
  if (highest >= kHighestUnicode) return emitText(text, appendLineEnd);
  const char16_t* units = text.text();
  bool plain = true;
  // Text that fits, the empty one included, skips the conversion.
  for (const char16_t* at = units; at && *at && plain; ++at) plain = *at <= highest;
  if (plain) return emitText(text, appendLineEnd);
  LineBuilder line;
  for (const char16_t* at = units; *at;) {
    uint32_t c = *at++;
    // Reading the next unit is within bounds, as the text ends in a zero. With a limit of 127,
    // U+00E9 becomes &#233; and the pair D83D DE00 becomes &#128512;.
    if (utf16::isHighSurrogate(c) && utf16::isLowSurrogate(*at)) {
      c = utf16::combineSurrogates(c, *at++);
    } else if (utf16::isHighSurrogate(c) || utf16::isLowSurrogate(c)) {
      c = 0xFFFD;
    }
    if (c <= highest) {
      line.unit(static_cast<char16_t>(c));
    } else {
      line.number(c);
    }
  }
  return emit(line, appendLineEnd);
}

}  // namespace ryx
