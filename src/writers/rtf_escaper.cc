#include "writers/rtf_escaper.h"

#include "platform/byte_scan.h"
#include "writers/markup_text.h"
#include "xml/text_block.h"

namespace ryx {
namespace {

// The ASCII units escape does not copy as they are: NUL (the end), the
// line ends, tab, backslash and the braces.
constexpr bool kSpecialAscii[128] = {
    true,  false, false, false, false, false, false, false, false, true,  true,  false, false, true,  false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, true,  false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, true,  false, true,  false, false,
};
static_assert(kSpecialAscii[0] && kSpecialAscii['\t'] && kSpecialAscii['\n'] && kSpecialAscii['\r'] &&
              kSpecialAscii['\\'] && kSpecialAscii['{'] && kSpecialAscii['}'] && !kSpecialAscii['a']);

// The printable units among them, for the scan (the closing brace thrice
// to fill its five).
constexpr char kSpecialPrintable[6] = "\\{}}}";

}  // namespace

void RtfEscaper::appendEscaped(LineBuilder& builder, const String& text) {
  const char16_t* at = text.text();
  if (!at) return;
  // Runs of plain units are found without a length and copied whole; where
  // the end of the text's block is known, eight at a time (the NUL lies
  // before that end, so the scan stops at or before it).
  const char16_t* end = readableEnd(text);
  const char16_t* plain = at;
  for (;; ++at) {
    if (end) at = platform::findUnitOutside(at, end, 0x7F, kSpecialPrintable);
    char16_t unit = *at;
    if (unit < 128 && !kSpecialAscii[unit]) continue;
    builder.copy(plain, static_cast<int32_t>(at - plain));
    if (unit == 0) return;
    if (unit > 127) {
      // "\u", the decimal value and "?" in one append.
      char word[16] = {'\\', 'u'};
      int32_t digits = formatDecimal(unit, word + 2);
      word[2 + digits] = '?';
      builder.asciiBytes(word, digits + 3);
    } else if (unit == u'\r' || unit == u'\n') {
      if (unit == u'\r' && at[1] == u'\n') ++at;
      builder.ascii("\\line ");
    } else if (unit == u'\t') {
      builder.ascii("\\tab ");
    } else {
      builder.unit(u'\\');
      builder.unit(unit);
    }
    plain = at + 1;
  }
}

tresult RtfEscaper::escape(String& out, const String& text) {
  // Built apart from `out`, which may be `text` itself.
  LineBuilder builder;
  appendEscaped(builder, text);
  return finishMarkup(builder, out);
}

tresult RtfEscaper::escapeToCString(CString& out, const String& text) {
  String escaped;
  tresult result = escape(escaped, text);
  if (result != kResultOk) return result;
  // Lossless: nothing above 127 is left.
  CString converted;
  converted.append(escaped, kEncodingAscii);
  if (!escaped.isEmpty() && converted.isEmpty()) return kOutOfMemory;
  out = converted;
  return kResultOk;
}

tresult RtfEscaper::unescape(String& out, const String& text) {
  out = text;
  return kResultOk;
}

}  // namespace ryx
