#include "codecs/utf8.h"

#include <string.h>

#include "codecs/utf16.h"

namespace ryx::utf8 {

using unicode::Grammar;
using unicode::Result;

int32_t validPrefix(const char* bytes, int32_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  int32_t i = 0;
  while (i < length) {
    // Eight ASCII bytes at a time: the common case of names and values.
    while (i + 8 <= length) {
      uint64_t word;
      memcpy(&word, p + i, sizeof word);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= length) break;
    uint32_t codePoint;
    unicode::Step step = unicode::decodeUtf8<Grammar::kStrict>(p + i, static_cast<uint32_t>(length - i), &codePoint);
    if (step.result != Result::kOk) return i;
    i += step.length;
  }
  return length;
}

int32_t illFormedSubpart(const char* bytes, int32_t length) {
  // A proper start that the bytes end inside is a subpart as a whole.
  uint32_t codePoint;
  unicode::Step step = unicode::decodeUtf8<Grammar::kStrict>(reinterpret_cast<const uint8_t*>(bytes),
                                                             static_cast<uint32_t>(length), &codePoint);
  return step.result == Result::kIllegal ? step.length : step.result == Result::kSourceExhausted ? length : 1;
}

int32_t decodeToUtf16(const char* bytes, int32_t length, char16_t* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = p + length;
  char16_t* start = out;
  while (p < end) {
    int32_t ascii = widenAscii(reinterpret_cast<const char*>(p), static_cast<int32_t>(end - p), out);
    out += ascii;
    p += ascii;
    if (p >= end) break;
    unsigned lead = *p;
    // Three-byte sequences (most CJK text) first, a run of them without
    // going back to the ASCII probe: leads E1..EF but ED, whose second byte
    // may be any continuation byte.
    const unsigned char* run = p;
#if defined(__SSE2__)
    // Four of them (12 bytes) at a time while 16 bytes are left: the leads
    // at 0, 3, 6 and 9 and the continuation bytes between checked at once.
    if (lead >= 0xE1 && lead <= 0xEF) {
      const __m128i shapeMask = _mm_setr_epi8(-16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, 0, 0, 0, 0);
      const __m128i shape =
          _mm_setr_epi8(-32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, 0, 0, 0, 0);
      const __m128i nibbles = _mm_set1_epi8(0x0F), zero = _mm_setzero_si128(), nibbleD = _mm_set1_epi8(0x0D);
      while (end - p >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i low = _mm_and_si128(chunk, nibbles);
        // A lead of E0 or ED limits its second byte: those take the loop below.
        __m128i limited = _mm_or_si128(_mm_cmpeq_epi8(low, zero), _mm_cmpeq_epi8(low, nibbleD));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(chunk, shapeMask), shape)) != 0xFFFF ||
            (_mm_movemask_epi8(limited) & 0x249) != 0)
          break;
        for (int k = 0; k < 4; ++k, p += 3)
          *out++ = static_cast<char16_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
      }
      lead = *p;  // p < end: 16 bytes were left before the last step
    }
#endif
    while (end - p >= 3 && lead >= 0xE1 && lead <= 0xEF && lead != 0xED && (p[1] & 0xC0) == 0x80 &&
           (p[2] & 0xC0) == 0x80) {
      *out++ = static_cast<char16_t>((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
      p += 3;
      if (p >= end) break;
      lead = *p;
    }
    if (p != run) continue;  // anything else, malformed bytes too, below
    uint32_t codePoint;
    unicode::Step step = unicode::decodeUtf8<Grammar::kStrict>(p, static_cast<uint32_t>(end - p), &codePoint);
    if (step.result != Result::kOk) return -1;
    p += step.length;
    if (codePoint > 0xFFFF) {
      *out++ = static_cast<char16_t>(utf16::highSurrogate(codePoint));
      *out++ = static_cast<char16_t>(utf16::lowSurrogate(codePoint));
    } else {
      *out++ = static_cast<char16_t>(codePoint);
    }
  }
  return static_cast<int32_t>(out - start);
}

int32_t utf16LengthOf(const char* text, int32_t length) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  int32_t units = 0;
  int32_t i = 0;
  // ASCII eight bytes at a time: each byte one unit.
  while (i + 8 <= length) {
    uint64_t word;
    memcpy(&word, bytes + i, 8);
    if (word & 0x8080808080808080ull) break;
    units += 8;
    i += 8;
  }
  // Every byte but a continuation byte starts a unit; a 4-byte lead starts
  // two.
  for (; i < length; ++i) {
    uint8_t byte = bytes[i];
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  return units;
}

int32_t decodeTrusted(const char* text, int32_t length, char16_t* out) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  char16_t* start = out;
  int32_t i = 0;
  while (i < length) {
    // Runs of ASCII (most markup and much text) sixteen bytes at a time.
    int32_t ascii = widenAscii(text + i, length - i, out);
    out += ascii;
    i += ascii;
    if (i >= length) break;
    uint32_t byte = bytes[i];
    int32_t extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    uint32_t codePoint = byte & (0x3F >> extra);
    if (extra == 0) {
      ++i;  // a stray continuation byte: no unit was counted for it
      continue;
    }
    bool good = true;
    for (int32_t k = 1; good && k <= extra; ++k) {
      if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80) good = false;
      if (!good) break;
      codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
    }
    if (!good) {
      *out++ = kReplacement;  // counted as the one unit of its lead byte
      ++i;
      continue;
    }
    i += extra + 1;
    if (codePoint > 0xFFFF) {
      *out++ = static_cast<char16_t>(utf16::highSurrogate(codePoint));
      *out++ = static_cast<char16_t>(utf16::lowSurrogate(codePoint));
    } else {
      *out++ = static_cast<char16_t>(codePoint);
    }
  }
  return static_cast<int32_t>(out - start);
}

int32_t fromUtf16(const char16_t* in, int32_t count, char* out) {
  uint8_t* const start = reinterpret_cast<uint8_t*>(out);
  uint8_t* at = start;
  const char16_t* end = in + count;
  while (in < end) {
    uint32_t codePoint = *in;
    if (codePoint < 0x80) {
      *at++ = static_cast<uint8_t>(codePoint);
      ++in;
      continue;
    }
    unicode::Step step = unicode::decodeUtf16<Grammar::kStrict>([in](uint32_t i) -> uint32_t { return in[i]; },
                                                                static_cast<uint32_t>(end - in), &codePoint);
    if (step.result != Result::kOk) {
      codePoint = kReplacement;  // an unpaired surrogate, the last unit too
      step.length = 1;
    }
    in += step.length;
    at += unicode::putUtf8(codePoint, at);
  }
  return static_cast<int32_t>(at - start);
}

int32_t fromUtf16BeforeSurrogate(const char16_t* units, int32_t count, char* out, int32_t* written) {
  char* const start = out;
  int32_t i = 0;
  for (;;) {
    // A stretch of ASCII (most of markup) goes in wide steps, a unit a
    // byte. Where fewer units are left than a step takes, the last step's
    // worth of units ending at count is taken instead when it lies within
    // the stretch: its front rewrites bytes already written, with the same
    // values. Lines of a dozen units thus take two steps.
    const int32_t from = i;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    auto ascii = [&](__m128i v) {
      return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128())) == 0xFFFF;
    };
    auto load = [&](int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at)); };
    while (i + 16 <= count) {
      __m128i low = load(i), high = load(i + 8);
      if (!ascii(_mm_or_si128(low, high))) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
      out += 16;
      i += 16;
    }
    if (i + 8 <= count) {
      __m128i eight = load(i);
      if (ascii(eight)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
        out += 8;
        i += 8;
      }
    }
    if (i < count && count - i < 8 && count - 8 >= from) {
      __m128i last = load(count - 8);
      if (ascii(last)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out - (8 - (count - i))), _mm_packus_epi16(last, last));
        out += count - i;
        i = count;
      }
    }
#endif
    while (i + 4 <= count) {
      uint64_t four;
      memcpy(&four, units + i, sizeof four);
      if (four & 0xFF80FF80FF80FF80ull) break;
      for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(units[i + k]);
      out += 4;
      i += 4;
    }
    if (i < count && count - i < 4 && count - 4 >= from) {
      uint64_t four;
      memcpy(&four, units + count - 4, sizeof four);
      if ((four & 0xFF80FF80FF80FF80ull) == 0) {
        char* at = out - (4 - (count - i));
        for (int k = 0; k < 4; ++k) at[k] = static_cast<char>(units[count - 4 + k]);
        out += count - i;
        i = count;
      }
    }
    // Then unit by unit up to the next ASCII unit, which may start a
    // stretch.
    bool sawAscii = false;
    while (i < count && !sawAscii) {
      uint32_t unit = units[i];
      if (utf16::isSurrogate(unit)) break;  // a surrogate ends the units taken
      out += unicode::putUtf8(unit, reinterpret_cast<uint8_t*>(out));
      sawAscii = unit < 0x80;
      ++i;
    }
    if (i >= count || !sawAscii) break;
  }
  *written += static_cast<int32_t>(out - start);
  return i;
}

}  // namespace ryx::utf8
