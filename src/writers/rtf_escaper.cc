#include "writers/rtf_escaper.h"

#include "platform/byte_scan.h"
#include "strings/string_units.h"
#include "writers/markup_text.h"

namespace ryx {
namespace {

// The ASCII units escape does not copy as they are: NUL (the end, or
// dropped), the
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
  // The NUL at `stop` ends the text; one before it is dropped (RTF readers
  // take a NUL byte for the end of the file) and the text goes on.
  const char16_t* stop = at + unitCount(text);
  // Runs of plain units are found eight at a time and copied whole; the
  // scan reads nothing at or past `stop` and returns it when it finds
  // nothing before, and the NUL there ends the text.
  const char16_t* plain = at;
  for (;; ++at) {
    at = platform::findUnitOutside(at, stop, 0x7F, kSpecialPrintable);
    char16_t unit = *at;
    if (unit < 128 && !kSpecialAscii[unit]) continue;
    builder.copy(plain, static_cast<int32_t>(at - plain));
    if (unit == 0) {
      if (at >= stop) return;
      plain = at + 1;
      continue;
    }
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
