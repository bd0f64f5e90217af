#include "writers/rtf_escaper.h"

#include "writers/markup_text.h"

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

}  // namespace

void RtfEscaper::appendEscaped(LineBuilder& builder, const String& text) {
  const char16_t* units = text.text();
  if (!units) return;
  // Runs of plain units are copied whole.
  int32_t plain = 0;
  for (int32_t i = 0;; ++i) {
    char16_t unit = units[i];
    if (unit < 128 && !kSpecialAscii[unit]) continue;
    builder.copy(units + plain, i - plain);
    if (unit == 0) return;
    if (unit > 127) {
      builder.ascii("\\u");
      appendDecimal(builder, unit);
      builder.unit(u'?');
    } else if (unit == u'\r' || unit == u'\n') {
      if (unit == u'\r' && units[i + 1] == u'\n') ++i;
      builder.ascii("\\line ");
    } else if (unit == u'\t') {
      builder.ascii("\\tab ");
    } else {
      builder.unit(u'\\');
      builder.unit(unit);
    }
    plain = i + 1;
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
