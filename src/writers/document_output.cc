#include "writers/document_output.h"

#include "codecs/utf16.h"
#include "strings/string_units.h"

namespace ryx {

tresult DocumentOutput::emitTextWithin(const String& text, bool appendLineEnd) {
  if (!isOpen()) return kUnexpected;
  const uint32_t highest = highestCodePoint();
  if (highest >= kHighestUnicode) return emitText(text, appendLineEnd);
  const char16_t* units = text.text();
  const int32_t count = units ? unitCount(text) : 0;
  bool plain = true;
  for (int32_t i = 0; i < count && plain; ++i) plain = units[i] <= highest;
  if (plain) return emitText(text, appendLineEnd);
  LineBuilder line;
  for (int32_t i = 0; i < count;) {
    uint32_t c = units[i++];
    if (utf16::isHighSurrogate(c) && i < count && utf16::isLowSurrogate(units[i])) {
      c = utf16::combineSurrogates(c, units[i++]);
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
