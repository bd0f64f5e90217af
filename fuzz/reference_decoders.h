// Reference decoders for the fuzz targets: plain, slow implementations of
// the text decoders' documented grammar (one U+FFFD per maximal malformed
// subpart; a trailing incomplete sequence one U+FFFD at the end of input),
// written apart from the library so that a target can compare against them.
#ifndef RYXTEXT_FUZZ_REFERENCE_DECODERS_H_
#define RYXTEXT_FUZZ_REFERENCE_DECODERS_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace fuzz {

constexpr uint32_t kReplacement = 0xFFFD;

struct Decoded {
  std::vector<uint32_t> codePoints;
  bool malformed = false;   // some U+FFFD stands for malformed bytes
  int32_t firstLength = 0;  // bytes of the first character when it is well formed
};

// `unicode`: Unicode's well-formed sequences (table 3-7), as the decoder's
// transform reads text; otherwise decodeChar's wider grammar, which also
// takes surrogate values, values up to 0x7FFFFFFF and 5- and 6-byte forms.
inline Decoded referenceUtf8(const std::string& in, bool unicode = true) {
  Decoded result;
  const auto* p = reinterpret_cast<const uint8_t*>(in.data());
  size_t n = in.size();
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    int length = 0;
    uint8_t lowest = 0x80, highest = 0xBF;
    if (b < 0x80)
      length = 1;
    else if (b < 0xC2)
      length = 0;
    else if (b < 0xE0)
      length = 2;
    else if (b < 0xF0)
      length = 3, lowest = b == 0xE0 ? 0xA0 : 0x80, highest = unicode && b == 0xED ? 0x9F : 0xBF;
    else if (unicode && b > 0xF4)
      length = 0;
    else if (b < 0xF8)
      length = 4, lowest = b == 0xF0 ? 0x90 : 0x80, highest = unicode && b == 0xF4 ? 0x8F : 0xBF;
    else if (b < 0xFC)
      length = 5, lowest = b == 0xF8 ? 0x88 : 0x80;
    else if (b < 0xFE)
      length = 6, lowest = b == 0xFC ? 0x84 : 0x80;
    if (length == 0) {
      result.codePoints.push_back(kReplacement);
      result.malformed = true;
      ++i;
      continue;
    }
    uint32_t value = length == 1 ? b : b & (0xFFu >> (length + 1));
    int j = 1;
    for (; j < length && i + j < n; ++j) {
      uint8_t next = p[i + j];
      if (next < (j == 1 ? lowest : 0x80) || next > (j == 1 ? highest : 0xBF)) break;
      value = value << 6 | (next & 0x3F);
    }
    if (j == length) {
      if (i == 0) result.firstLength = length;
      result.codePoints.push_back(value);
      i += length;
    } else {
      result.codePoints.push_back(kReplacement);
      result.malformed = true;
      i += j;
    }
  }
  return result;
}

inline Decoded referenceUtf16(const std::string& in, bool bigEndian) {
  Decoded result;
  const auto* p = reinterpret_cast<const uint8_t*>(in.data());
  size_t n = in.size();
  auto unit = [&](size_t at) -> uint32_t { return bigEndian ? (p[at] << 8 | p[at + 1]) : (p[at + 1] << 8 | p[at]); };
  for (size_t i = 0; i < n;) {
    if (n - i < 2) {  // a lone last byte
      result.codePoints.push_back(kReplacement);
      result.malformed = true;
      break;
    }
    uint32_t first = unit(i);
    if (first < 0xD800 || first > 0xDFFF) {
      if (i == 0) result.firstLength = 2;
      result.codePoints.push_back(first);
      i += 2;
    } else if (first >= 0xDC00) {
      result.codePoints.push_back(kReplacement);
      result.malformed = true;
      i += 2;
    } else if (n - i < 4) {  // a high surrogate and at most one byte: incomplete at the end
      result.codePoints.push_back(kReplacement);
      result.malformed = true;
      break;
    } else {
      uint32_t second = unit(i + 2);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        if (i == 0) result.firstLength = 4;
        result.codePoints.push_back(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        i += 4;
      } else {
        result.codePoints.push_back(kReplacement);
        result.malformed = true;
        i += 2;
      }
    }
  }
  return result;
}

inline Decoded referenceBytes(const std::string& in) {
  Decoded result;
  for (unsigned char c : in) result.codePoints.push_back(c);
  if (!in.empty()) result.firstLength = 1;
  return result;
}

// The UTF-16 units a text streamer hands out for code points: surrogate
// pairs above U+FFFF, U+FFFD beyond U+10FFFF.
inline std::u16string toUtf16Units(const std::vector<uint32_t>& codePoints) {
  std::u16string units;
  for (uint32_t c : codePoints) {
    if (c <= 0xFFFF) {
      units.push_back(static_cast<char16_t>(c));
    } else if (c <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(kReplacement));
    }
  }
  return units;
}

}  // namespace fuzz

#endif  // RYXTEXT_FUZZ_REFERENCE_DECODERS_H_
