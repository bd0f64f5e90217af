// UTF-16 to UTF-8 for the tests' expectations and logs, written apart from
// the library's codecs so that a test never checks a conversion with itself.
#ifndef RYXTEXT_TESTS_SUPPORT_UTF8_H_
#define RYXTEXT_TESTS_SUPPORT_UTF8_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace testing_support {

// Appends the UTF-8 form of `c` (at most U+10FFFF) to `out`.
inline void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point at units[*i], a surrogate pair joined (*i then moves to
// its second unit); a lone surrogate is returned as itself.
inline uint32_t codePointAt(const char16_t* units, size_t count, size_t* i) {
  uint32_t c = units[*i];
  if (c >= 0xD800 && c <= 0xDBFF && *i + 1 < count && units[*i + 1] >= 0xDC00 && units[*i + 1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (units[++*i] - 0xDC00);
  }
  return c;
}

// The UTF-8 form of UTF-16 units (a lone surrogate becomes U+FFFD).
inline std::string utf8Of(const char16_t* units, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = codePointAt(units, count, &i);
    appendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
  }
  return out;
}
inline std::string utf8Of(const std::u16string& text) { return utf8Of(text.data(), text.size()); }

}  // namespace testing_support

#endif  // RYXTEXT_TESTS_SUPPORT_UTF8_H_
