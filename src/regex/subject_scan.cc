#include "regex/subject_scan.h"

#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ryx {

// The reads past the NUL stay inside its aligned 16 bytes, which may lie
// beyond the block the text is in: hidden from AddressSanitizer, as the C
// library's own string scans are. Pairing is checked as the scan goes: with
// H and L the masks of high and low surrogates, each low one follows a high
// one and each high one precedes a low one, so L == H << 1 (the previous
// chunk's last high surrogate carried in), up to and including the NUL.
__attribute__((no_sanitize_address)) SubjectScan scanUtf16(const char16_t* text) {
  const char16_t* p = text;
  bool paired = true;
  unsigned carry = 0;  // 1: the unit before p is a high surrogate
#if defined(__SSE2__)
  // Unit by unit up to 16-byte alignment (a char16_t is 2-aligned).
  for (; reinterpret_cast<uintptr_t>(p) & 15; ++p) {
    char16_t unit = *p;
    unsigned low = (unit & 0xFC00) == 0xDC00, high = (unit & 0xFC00) == 0xD800;
    paired &= low == carry;
    if (!unit) return {static_cast<size_t>(p - text), paired};
    carry = high;
  }
  const __m128i zero = _mm_setzero_si128(), top6 = _mm_set1_epi16(static_cast<short>(0xFC00)),
                highs = _mm_set1_epi16(static_cast<short>(0xD800)), lows = _mm_set1_epi16(static_cast<short>(0xDC00));
  const __m128i top5 = _mm_set1_epi16(static_cast<short>(0xF800));
  for (;; p += 8) {
    // Most text has neither a surrogate nor the NUL in 16 units: one test
    // for both halves of an aligned 32 bytes (which lie in one page).
    if (!carry && !(reinterpret_cast<uintptr_t>(p) & 31)) {
      while (true) {
        __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 8));
        __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(first, top5), highs), _mm_cmpeq_epi16(first, zero)),
            _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(second, top5), highs), _mm_cmpeq_epi16(second, zero)));
        if (_mm_movemask_epi8(stops)) break;
        p += 16;
      }
    }
    __m128i chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    __m128i kind = _mm_and_si128(chunk, top6);
    // Bits 0-7: high surrogates, 8-15: low ones, a bit a unit.
    unsigned masks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(kind, highs), _mm_cmpeq_epi16(kind, lows))));
    unsigned high = masks & 0xFF, low = masks >> 8;
    unsigned expected = ((high << 1) | carry) & 0xFF;
    unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(chunk, zero), zero)));
    if (nul) {
      unsigned upTo = (nul & -nul) * 2 - 1;  // the units before the NUL and the NUL
      paired &= ((low ^ expected) & upTo) == 0;
      return {static_cast<size_t>(p - text) + __builtin_ctz(nul), paired};
    }
    paired &= low == expected;
    carry = high >> 7;
  }
#else
  for (;; ++p) {
    char16_t unit = *p;
    unsigned low = (unit & 0xFC00) == 0xDC00, high = (unit & 0xFC00) == 0xD800;
    paired &= low == carry;
    if (!unit) return {static_cast<size_t>(p - text), paired};
    carry = high;
  }
#endif
}

}  // namespace ryx
