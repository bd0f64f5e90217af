// LineBuilder: the units of one line of output, gathered before the line is
// handed to the text streamer in one call.
#ifndef RYXTEXT_ESCAPING_LINE_BUILDER_H_
#define RYXTEXT_ESCAPING_LINE_BUILDER_H_

#include <ryxtext/strings.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/unicode.h"
#include "codecs/utf16.h"
#include "codecs/utf8.h"
#include "core/inline_buffer.h"
#include "core/sticky_failure.h"

namespace ryx {

// Copies exactly `count` units (a caller's, so nothing past them is read),
// in a few moves for the short runs and names of markup instead of a call
// to memcpy: the escaper's results and the tags' lines.
inline void copyUnitsExactly(char16_t* to, const char16_t* from, int32_t count) {
  if (count > 32) {
    memcpy(to, from, sizeof(char16_t) * static_cast<size_t>(count));
  } else if (count >= 8) {
    // Sixteen bytes at a time; the last sixteen overlap what is copied.
    for (int32_t i = 0; i + 8 < count; i += 8) memcpy(to + i, from + i, 16);
    memcpy(to + count - 8, from + count - 8, 16);
  } else if (count >= 4) {
    memcpy(to, from, 8);
    memcpy(to + count - 4, from + count - 4, 8);
  } else if (count >= 2) {
    memcpy(to, from, 4);
    memcpy(to + count - 2, from + count - 2, 4);
  } else if (count == 1) {
    *to = *from;
  }
}

// Writes exactly the UTF-8 form of `count` units (a caller's, so nothing
// past them is read) at `to`, which has room for 3 bytes a unit: ASCII in a
// few moves (eight units to eight bytes a step, the last step overlapping),
// anything else from the first unit from 0x80 on through the UTF-8 codec.
// A surrogate pair becomes one 4-byte form and adds 1 to *pairs; a lone
// surrogate keeps its three bytes, as the UTF-8 encoder writes it. Returns
// the bytes written.
int32_t copyUnitsAsUtf8Slowly(uint8_t* to, const char16_t* from, int32_t count, int32_t* pairs);
inline int32_t copyUnitsAsUtf8(uint8_t* to, const char16_t* from, int32_t count, int32_t* pairs) {
#if defined(__SSE2__)
  const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  auto ascii = [&](__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128())) == 0xFFFF;
  };
  if (count >= 8) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
      __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      if (!ascii(eight)) return i + copyUnitsAsUtf8Slowly(to + i, from + i, count - i, pairs);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(eight, eight));
    }
    if (i < count) {
      __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 8));
      if (!ascii(last)) return i + copyUnitsAsUtf8Slowly(to + i, from + i, count - i, pairs);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + count - 8), _mm_packus_epi16(last, last));
    }
    return count;
  }
  if (count >= 4) {
    // The first four and the last four (overlapping) as one step.
    __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + count - 4)));
    if (!ascii(both)) return copyUnitsAsUtf8Slowly(to, from, count, pairs);
    __m128i bytes = _mm_packus_epi16(both, both);
    uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
    memcpy(to, &first, 4);
    memcpy(to + count - 4, &last, 4);
    return count;
  }
#endif
  for (int32_t i = 0; i < count; ++i) {
    if (from[i] >= 0x80) return i + copyUnitsAsUtf8Slowly(to + i, from + i, count - i, pairs);
    to[i] = static_cast<uint8_t>(from[i]);
  }
  return count;
}

// Writes the decimal digits of `value` into `digits` (at least 10 bytes),
// most significant first; returns their count.
int32_t formatDecimal(uint32_t value, char* digits);

// Starts in a buffer of its own and moves to a heap block that doubles when
// a line outgrows it (a scratch buffer, never handed out). Once a block is
// refused the builder is failed: every later append is ignored and the
// caller reports kOutOfMemory.
// Thread safety: a local of one call.
class LineBuilder {
 public:
  LineBuilder() = default;
  LineBuilder(const LineBuilder&) = delete;
  LineBuilder& operator=(const LineBuilder&) = delete;

  // The sink operations of the XML escaper.
  // The appends below are inline where the units fit, which is nearly
  // always: the escapers' loops call them for every run and reference.
  void copy(const char16_t* units, int32_t count) {
    if (count <= 0 || !fits(count)) return;
    copyUnitsExactly(units_.extend(count), units, count);
  }
  // The one append that skips the failure test, as it is the most frequent:
  // a unit may still land in a failed line, which is discarded whole.
  void unit(char16_t value) {
    if (units_.reserve(1)) {
      *units_.extend(1) = value;
    } else {
      failure_.fail();
    }
  }
  void reference(const char* name);  // "&" name ";"
  void number(uint32_t value);       // "&#" decimal ";"

  // ASCII text, each byte one unit. Inline, so that the length of a
  // literal is known when it is compiled.
  void ascii(const char* text) { asciiBytes(text, static_cast<int32_t>(strlen(text))); }
  void asciiBytes(const char* text, int32_t count) {
    if (!fits(count)) return;
    char16_t* to = units_.extend(count);
    for (int32_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(text[i]);
  }
  // Every unit the text's object counts, U+0000 among them.
  void append(const String& text) {
    if (text.text()) copy(text.text(), text.get()->getLength());
  }
  // `count` copies of one unit (indentation: a few tabs, so a plain loop).
  void repeat(char16_t value, int32_t count) {
    if (count <= 0 || !fits(count)) return;
    char16_t* to = units_.extend(count);
    for (int32_t i = 0; i < count; ++i) to[i] = value;
  }

  const char16_t* units() const { return units_.data(); }
  int32_t length() const { return units_.count(); }
  bool failed() const { return failure_.failed(); }
  // Marks the line failed, for a step outside the builder that ran out of
  // memory.
  void fail() { failure_.fail(); }
  // Empties the line, keeping its block.
  void clear() { units_.clear(); }

 private:
  static constexpr int32_t kInlineUnits = 256;
  // Doubles until the line fits; a line stays below INT32_MAX / 2 units, so
  // that its byte size and a doubling never overflow.
  struct Growth {
    static int64_t next(int64_t capacity, int64_t needed) {
      while (capacity < needed) capacity *= 2;
      return capacity > INT32_MAX / 2 ? 0 : capacity;
    }
  };

  // Room for `more` units, which the caller then counts in with extend();
  // false, and the line failed, when refused (or failed before). Tested
  // apart from extend() so that the fast path has no null test.
  bool fits(int32_t more) {
    if (failure_.ok() && units_.reserve(more)) return true;
    return failure_.fail();
  }

  StickyFailure failure_;  // first: read beside the buffer's count on every append
  InlineBuffer<char16_t, kInlineUnits, Growth> units_;
};

}  // namespace ryx

#endif  // RYXTEXT_ESCAPING_LINE_BUILDER_H_
