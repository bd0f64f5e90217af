#include "writers/rtf_escaper.h"

#include "writers/markup_text.h"

namespace ryx {

tresult RtfEscaper::escape(String& out, const String& text) {
  // Built apart from `out`, which may be `text` itself.
  LineBuilder builder;
  const char16_t* units = text.text();
  for (int32_t i = 0; units && units[i]; ++i) {
    char16_t unit = units[i];
    if (unit > 127) {
      builder.ascii("\\u");
      appendDecimal(builder, unit);
      builder.unit(u'?');
    } else if (unit == u'\\' || unit == u'{' || unit == u'}') {
      builder.unit(u'\\');
      builder.unit(unit);
    } else if (unit == u'\r' || unit == u'\n') {
      if (unit == u'\r' && units[i + 1] == u'\n') ++i;
      builder.ascii("\\line ");
    } else if (unit == u'\t') {
      builder.ascii("\\tab ");
    } else {
      builder.unit(unit);
    }
  }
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
