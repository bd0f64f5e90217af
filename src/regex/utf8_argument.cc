#include "regex/utf8_argument.h"

namespace ryx {

Utf8Argument::Utf8Argument(const String* text) {
  int32_t units = text ? text->length() : 0;
  if (units > kMostUnits) return;
  char* out = bytes_.extend(units * utf8::kMostBytesPerUnit + 1);
  if (!out) return;
  int32_t length = units > 0 ? utf8::fromUtf16(text->text(), units, out) : 0;
  out[length] = 0;
  bytes_.truncate(length + 1);
  converted_ = true;
}

}  // namespace ryx
