// ParseVariantString. Input: one byte choosing how the rest becomes UTF-16
// units (one unit per byte, or byte pairs), then the text.
// Invariants:
// - always kResultOk; kVariantInt exactly when the text is digits and
//   signs only (at most two) and getIntValue's reading succeeds, with its
//   wrapping value; kVariantFloat for the number syntax with a dot or
//   exponent that sscanf("%lf") reads, with that value; otherwise the
//   text's own string object, borrowed (no kVariantShared, no reference);
// - a shared string the result held before is released, and the text's
//   reference count is what it was.
#include <math.h>
#include <ryxtext/strings.h>
#include <stdio.h>
#include <string.h>

#include "fuzz_support.h"

namespace {

enum class Kind { kString, kInt, kFloat };

Kind expectedKind(const std::u16string& text, int64_t* intValue, double* floatValue) {
  if (text.empty()) return Kind::kString;
  int signs = 0, dots = 0;
  bool floating = false;
  std::string ascii;
  for (char16_t unit : text) {
    if (unit >= u'0' && unit <= u'9') {
    } else if (unit == u'+' || unit == u'-') {
      if (++signs > 2) return Kind::kString;
    } else if (unit == u'.') {
      if (++dots > 1) return Kind::kString;
      floating = true;
    } else if (unit == u'E' || unit == u'e') {
      floating = true;
    } else {
      return Kind::kString;
    }
    ascii.push_back(static_cast<char>(unit));
  }
  if (!floating) {
    const char* p = ascii.c_str();
    bool negative = *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') return Kind::kString;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint64_t>(*p - '0');
    *intValue = static_cast<int64_t>(negative ? 0 - value : value);
    return Kind::kInt;
  }
  double value = 0;
  if (sscanf(ascii.c_str(), "%lf", &value) != 1) return Kind::kString;
  *floatValue = value;
  return Kind::kFloat;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader reader(data, size);
  bool pairs = reader.flag();
  std::u16string units;
  while (reader.remaining() > 0) {
    char16_t unit = pairs ? static_cast<char16_t>(reader.u16()) : static_cast<char16_t>(reader.byte());
    if (unit == 0) break;  // a string object's text ends at its first NUL
    units.push_back(unit);
  }

  String text;
  FUZZ_CHECK(text.assign(units.c_str(), static_cast<int32_t>(units.size())) == kResultOk);
  FUZZ_CHECK(static_cast<size_t>(text.length()) == units.size());
  IString* object = text.get();
  uint32_t references = object->retain() - 1;
  object->release();

  // The result first holds a shared string of its own, which must go.
  IString* held = GetEmptyString()->clone();
  FUZZ_CHECK(held);
  held->retain();
  Variant result;
  result.type = kVariantString | kVariantShared;
  result.string = held;

  FUZZ_CHECK(ParseVariantString(result, text) == kResultOk);
  FUZZ_CHECK(held->release() == 0);  // ours was the last reference left

  int64_t intValue = 0;
  double floatValue = 0;
  switch (expectedKind(units, &intValue, &floatValue)) {
    case Kind::kInt:
      FUZZ_CHECK(result.type == kVariantInt && result.intValue == intValue);
      break;
    case Kind::kFloat:
      FUZZ_CHECK(result.type == kVariantFloat);
      FUZZ_CHECK(memcmp(&result.floatValue, &floatValue, sizeof floatValue) == 0 ||
                 (isnan(result.floatValue) && isnan(floatValue)));
      break;
    case Kind::kString:
      FUZZ_CHECK(result.type == kVariantString && result.string == object);
      break;
  }
  FUZZ_CHECK(object->retain() - 1 == references);
  object->release();
  result.clear();
  return 0;
}
