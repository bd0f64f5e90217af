#include "writers/markup_text.h"

#include "xml/text_block.h"

namespace ryx {

void appendDecimal(LineBuilder& out, uint32_t value) {
  char digits[12];
  int32_t count = formatDecimal(value, digits);
  for (int32_t i = 0; i < count; ++i) out.unit(static_cast<char16_t>(digits[i]));
}

void appendAttributeValue(LineBuilder& out, const String& text) {
  for (const char16_t* at = text.text(); at && *at; ++at) {
    switch (*at) {
      case u'&':
        out.reference("amp");
        break;
      case u'"':
        out.reference("quot");
        break;
      case u'<':
        out.reference("lt");
        break;
      case u'>':
        out.reference("gt");
        break;
      case u'\'':
        out.number(39);
        break;
      default:
        out.unit(*at);
    }
  }
}

tresult finishMarkup(const LineBuilder& markup, String& out) {
  if (markup.failed() || !newStringCopy(&out, markup.units(), markup.length())) return kOutOfMemory;
  return kResultOk;
}

}  // namespace ryx
