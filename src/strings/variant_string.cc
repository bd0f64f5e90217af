// ParseVariantString: a text as the most specific Variant, an integer, a
// double or the string itself, with the number readers of IStringFormatter.
#include <ryxtext/strings.h>

#include "core/ref_ptr.h"

namespace ryx {
namespace {

enum class Candidate { kNone, kInteger, kFloat };

// The narrow number syntax: only digits, "+", "-", ".", "E" and "e", at most
// two signs and one dot; an integer candidate has digits and signs only.
Candidate classify(const char16_t* units, int32_t length) {
  int32_t signs = 0, dots = 0;
  bool floating = false;
  for (int32_t i = 0; i < length; ++i) {
    char16_t unit = units[i];
    if (unit >= u'0' && unit <= u'9') continue;
    if (unit == u'+' || unit == u'-') {
      if (++signs > 2) return Candidate::kNone;
    } else if (unit == u'.') {
      if (++dots > 1) return Candidate::kNone;
      floating = true;
    } else if (unit == u'E' || unit == u'e') {
      floating = true;
    } else {
      return Candidate::kNone;
    }
  }
  return floating ? Candidate::kFloat : Candidate::kInteger;
}

void setString(Variant& result, IString* string) {
  result.clear();
  result.type = kVariantString;  // borrowed: no kVariantShared
  result.string = string;
}

}  // namespace
}  // namespace ryx

RYXTEXT_API tresult ParseVariantString(Variant& result, const String& text) {
  using ryx::Candidate;
  result.clear();
  IString* string = text.get();
  if (!string || string->isEmpty()) {
    ryx::setString(result, string);
    return kResultOk;
  }
  StringChars chars = {nullptr, 0};
  string->getChars(chars);
  Candidate candidate = chars.chars ? ryx::classify(chars.chars, string->getLength()) : Candidate::kNone;
  ryx::RefPtr<IStringFormatter> formatter;
  if (candidate != Candidate::kNone) formatter = ryx::queryRef<IStringFormatter>(string);
  bool number = false;
  if (formatter && candidate == Candidate::kInteger) {
    int64_t value = 0;
    if (formatter->getIntValue(value) == kResultOk) {
      result.type = kVariantInt;
      result.intValue = value;
      number = true;
    }
  } else if (formatter && candidate == Candidate::kFloat) {
    double value = 0;
    if (formatter->getFloatValue(value) == kResultOk) {
      result.type = kVariantFloat;
      result.floatValue = value;
      number = true;
    }
  }
  if (!number) ryx::setString(result, string);
  string->releaseChars(chars);
  return kResultOk;
}
