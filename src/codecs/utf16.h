// UTF-16 surrogate arithmetic, shared by the codecs and the text streamer.
#ifndef RYXTEXT_CODECS_UTF16_H_
#define RYXTEXT_CODECS_UTF16_H_

#include <stdint.h>

namespace ryx::utf16 {

constexpr bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool isSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The two units of a code point from U+10000 to U+10FFFF, as 32-bit
// values so that callers keep their own width (0xD7C0 is 0xD800 minus
// 0x10000 >> 10).
constexpr uint32_t highSurrogate(uint32_t codePoint) { return (codePoint >> 10) + 0xD7C0; }
constexpr uint32_t lowSurrogate(uint32_t codePoint) { return 0xDC00 + (codePoint & 0x3FF); }

// The code point of a high surrogate followed by a low one; 0x35FDC00 is
// (0xD800 << 10) + 0xDC00 - 0x10000.
constexpr uint32_t combineSurrogates(uint32_t high, uint32_t low) { return (high << 10) + low - 0x35FDC00; }

static_assert(combineSurrogates(highSurrogate(0x10000), lowSurrogate(0x10000)) == 0x10000);
static_assert(combineSurrogates(highSurrogate(0x10FFFF), lowSurrogate(0x10FFFF)) == 0x10FFFF);

}  // namespace ryx::utf16

#endif  // RYXTEXT_CODECS_UTF16_H_
