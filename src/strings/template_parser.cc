#include "strings/template_parser.h"

namespace ryx {
namespace {

bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// Reads a run of digits at `p`, saturating at INT32_MAX.
int32_t readDigits(const char16_t*& p) {
  int64_t value = 0;
  for (; isDigit(*p); ++p) {
    value = value * 10 + (*p - u'0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// As atoi reads the argument number: leading white space, one sign, digits
// (0 when none), but saturating where atoi's overflow is undefined.
int32_t readNumber(const char16_t*& p) {
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  int32_t value = readDigits(p);
  return negative ? -value : value;
}

bool wordIs(const char16_t* word, int32_t length, const char* name) {
  int32_t i = 0;
  for (; i < length && name[i]; ++i)
    if (word[i] != static_cast<char16_t>(name[i])) return false;
  return i == length && name[i] == 0;
}

// Type words are compared exactly, lower case only. (Units above U+00FE
// would read as "?", which matches no word either.)
int32_t typeOf(const char16_t* word, int32_t length) {
  if (wordIs(word, length, "string") || wordIs(word, length, "s")) return kFormatString;
  if (wordIs(word, length, "int") || wordIs(word, length, "i")) return kFormatInt;
  if (wordIs(word, length, "hex") || wordIs(word, length, "x")) return kFormatHex;
  if (wordIs(word, length, "float") || wordIs(word, length, "f")) return kFormatFloat;
  return kFormatAuto;
}

}  // namespace

bool parseTemplate(const char16_t* units, TemplateSink& sink) {
  const char16_t* p = units;
  while (*p) {
    if (*p != u'%') {
      if (!sink.putChar(*p)) return false;
      ++p;
      continue;
    }
    if (p[1] == u'%') {
      if (!sink.putChar(u'%')) return false;
      p += 2;
      continue;
    }
    const char16_t* word = p + 1;
    const char16_t* open = word;
    while (*open && *open != u'(') ++open;
    if (!*open) return false;
    const char16_t* q = open + 1;
    Placeholder placeholder;
    // Measured without a copy, so a type word of any length is safe.
    placeholder.type = open - word > 8 ? kFormatAuto : typeOf(word, static_cast<int32_t>(open - word));
    int32_t number = readNumber(q);
    placeholder.index = number - 1;  // number >= -INT32_MAX: no overflow
    placeholder.width = -1;
    if (*q == u':' && isDigit(q[1])) {
      ++q;
      placeholder.width = readDigits(q);
    }
    while (*q && *q != u')') ++q;
    if (!*q) return false;
    if (!sink.putArgument(placeholder)) return false;
    p = q + 1;
  }
  return true;
}

}  // namespace ryx
