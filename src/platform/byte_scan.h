// Byte scans for the parsers' hot loops and a UTF-16 unit scan for the
// escapers': the first byte or unit of a kind in a range, sixteen bytes at a
// time where the processor has SSE2 (every x86-64), else one by one or
// eight bytes at a time in plain words.
#ifndef RYXTEXT_PLATFORM_BYTE_SCAN_H_
#define RYXTEXT_PLATFORM_BYTE_SCAN_H_

#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ryx::platform {

// The first byte in [p, end) that is not a space (0x20), or end.
inline const unsigned char* skipSpaces(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  const __m128i spaces = _mm_set1_epi8(' ');
  while (p + 16 <= end) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, spaces))) & 0xFFFFu;
    if (others) return p + __builtin_ctz(others);
    p += 16;
  }
#else
  while (p + 8 <= end) {
    uint64_t word;
    memcpy(&word, p, 8);
    uint64_t others = word ^ 0x2020202020202020ull;
    if (others) return p + (__builtin_ctzll(others) >> 3);
    p += 8;
  }
#endif
  while (p < end && *p == ' ') ++p;
  return p;
}

// The first byte in [p, end) that is a quotation mark, a backslash or a
// zero byte, or end.
inline const unsigned char* findQuoteBackslashOrZero(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), zero = _mm_setzero_si128();
  while (p + 16 <= end) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                _mm_cmpeq_epi8(chunk, zero));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask) return p + __builtin_ctz(mask);
    p += 16;
  }
#else
  // The lowest marked byte of a word is the first such byte (bytes above a
  // true one may be marked falsely).
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  while (p + 8 <= end) {
    uint64_t word;
    memcpy(&word, p, 8);
    uint64_t q = word ^ (kOnes * '"'), b = word ^ (kOnes * '\\');
    uint64_t marks = (((word - kOnes) & ~word) | ((q - kOnes) & ~q) | ((b - kOnes) & ~b)) & kHighs;
    if (marks) return p + (__builtin_ctzll(marks) >> 3);
    p += 8;
  }
#endif
  while (p < end && *p != '"' && *p != '\\' && *p != 0) ++p;
  return p;
}

// The first unit in [p, end) that is below 0x20 (NUL among them), above
// `highest` (below 0x80), or one of the five ASCII `specials` (repeat one
// to use fewer), or end. Reads no unit at or past end.
inline const char16_t* findUnitOutside(const char16_t* p, const char16_t* end, char16_t highest,
                                       const char (&specials)[6]) {
#if defined(__SSE2__)
  // Signed compares: a unit from 0x8000 on reads as negative, "below 0x20".
  const __m128i space = _mm_set1_epi16(0x20), top = _mm_set1_epi16(static_cast<short>(highest));
  const __m128i s0 = _mm_set1_epi16(specials[0]), s1 = _mm_set1_epi16(specials[1]), s2 = _mm_set1_epi16(specials[2]),
                s3 = _mm_set1_epi16(specials[3]), s4 = _mm_set1_epi16(specials[4]);
  while (p + 8 <= end) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_cmplt_epi16(chunk, space), _mm_cmpgt_epi16(chunk, top));
    hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi16(chunk, s0), _mm_cmpeq_epi16(chunk, s1)));
    hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi16(chunk, s2), _mm_cmpeq_epi16(chunk, s3)));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi16(chunk, s4));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask) return p + (__builtin_ctz(mask) >> 1);
    p += 8;
  }
#endif
  for (; p < end; ++p) {
    char16_t unit = *p;
    if (unit < 0x20 || unit > highest || unit == static_cast<unsigned char>(specials[0]) ||
        unit == static_cast<unsigned char>(specials[1]) || unit == static_cast<unsigned char>(specials[2]) ||
        unit == static_cast<unsigned char>(specials[3]) || unit == static_cast<unsigned char>(specials[4]))
      return p;
  }
  return p;
}

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_BYTE_SCAN_H_
