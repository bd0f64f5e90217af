#include "codecs/text_encoder.h"

#include <string.h>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/unicode.h"

namespace ryx {
namespace {

using unicode::Grammar;
using unicode::Result;

// No run of several code points at once: every code point takes a step.
struct NoRun {
  uint32_t operator()(const uint8_t*, uint32_t, uint8_t*, uint32_t) const { return 0; }
};

// The loop of the encoders around their step (inlined, so there is no call
// per code point): step(codePoint, out, space) answers as the steps of
// codecs/unicode.h, its length in bytes, and is the encodeChar of its
// encoder. A code point it refuses becomes U+FFFD; the loop stops with
// kResultFailed when the output has no room for the next one. `run` may
// first take several code points at once: run(in, codePoints, out, space)
// returns how many it took, one output byte each, 0 to leave the next one
// to `step`. A trailing partial code point stays unconsumed.
template <class EncodeStep, class Run = NoRun>
tresult encodeAll(const TransformBuffers* buffers, int32_t* consumed, int32_t* produced, EncodeStep step,
                  Run run = {}) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  const uint8_t* in = buffers->input;
  uint32_t left = in ? buffers->inputSize / 4 : 0;  // whole code points
  uint8_t* out = buffers->output;
  uint32_t space = out ? buffers->outputSize : 0;
  const uint8_t* const inStart = in;
  uint8_t* const outStart = out;
  tresult result = kResultOk;
  while (left > 0) {
    if (uint32_t taken = run(in, left, out, space)) {
      in += 4 * taken;
      left -= taken;
      out += taken;
      space -= taken;
      continue;
    }
    uint32_t codePoint;
    memcpy(&codePoint, in, 4);
    unicode::Step written = step(codePoint, out, space);
    if (written.result == Result::kIllegal) written = step(unicode::kReplacement, out, space);
    if (written.result != Result::kOk) {
      result = kResultFailed;  // stopped by the output, with a whole code point still to encode
      break;
    }
    out += written.length;
    space -= static_cast<uint32_t>(written.length);
    in += 4;
    --left;
  }
  *consumed = static_cast<int32_t>(in - inStart);
  *produced = static_cast<int32_t>(out - outStart);
  return result;
}

// encodeChar's answer from a step's.
inline int32_t charResult(unicode::Step step) {
  return step.result == Result::kOk ? step.length : step.result == Result::kIllegal ? -1 : 0;
}

inline uint32_t spaceOf(int32_t space) { return space > 0 ? static_cast<uint32_t>(space) : 0; }

// The step of the one-byte encoders: a byte per code point, "?" from kLimit.
template <uint32_t kLimit>
inline unicode::Step byteStep(uint32_t codePoint, uint8_t* out, uint32_t space) {
  if (space < 1) return {Result::kTargetExhausted, 0};
  *out = codePoint < kLimit ? static_cast<uint8_t>(codePoint) : '?';
  return {Result::kOk, 1};
}

// Their run: every code point takes one byte, so min(code points, space)
// of them go in one loop without checks inside.
template <uint32_t kLimit>
struct ByteRun {
  uint32_t operator()(const uint8_t* in, uint32_t codePoints, uint8_t* out, uint32_t space) const {
    uint32_t n = codePoints < space ? codePoints : space;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t codePoint;
      memcpy(&codePoint, in + 4 * i, 4);
      out[i] = codePoint < kLimit ? static_cast<uint8_t>(codePoint) : '?';
    }
    return n;
  }
};

template <uint32_t kLimit>
tresult encodeBytes(const TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  return encodeAll(buffers, consumed, produced, byteStep<kLimit>, ByteRun<kLimit>{});
}

// Stores the low 16 bits of the unit; 0xD83D becomes D8 3D in big-endian order and 3D D8
// otherwise.
inline void storeUnit(uint8_t* out, uint32_t unit, bool bigEndian) {
  out[bigEndian ? 0 : 1] = static_cast<uint8_t>(unit >> 8);
  out[bigEndian ? 1 : 0] = static_cast<uint8_t>(unit);
}

// The UTF-16 step over bytes, its lengths in bytes.
inline unicode::Step utf16Step(uint32_t codePoint, uint8_t* out, uint32_t space, bool bigEndian) {
  unicode::Step step = unicode::encodeUtf16<Grammar::kStrict>(
      codePoint, space / 2, [&](uint32_t i, uint32_t unit) { storeUnit(out + 2 * i, unit, bigEndian); });
  step.length *= 2;
  return step;
}

}  // namespace

// ASCII and Latin-1.

int32_t AsciiEncoder::encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) {
  return charResult(byteStep<0x80>(codePoint, out, spaceOf(space)));
}

tresult AsciiEncoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  return encodeBytes<0x80>(buffers, consumed, produced);
}

int32_t Latin1Encoder::encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) {
  return charResult(byteStep<0x100>(codePoint, out, spaceOf(space)));
}

tresult Latin1Encoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  return encodeBytes<0x100>(buffers, consumed, produced);
}

// UTF-8.

int32_t Utf8Encoder::encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) {
  return charResult(unicode::encodeUtf8<Grammar::kLenient>(codePoint, out, spaceOf(space)));
}

tresult Utf8Encoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  // Runs of ASCII code points at once, sixteen or four a step, while they
  // last; ASCII one at a time takes the step's first branch, no branch per
  // length.
  auto asciiRun = [](const uint8_t* in, uint32_t codePoints, uint8_t* out, uint32_t space) -> uint32_t {
    uint32_t taken = 0;
#if defined(__SSE2__)
    // Four lanes of four code points each, all below 0x80, packed to bytes
    // (the signed pack cannot saturate them).
    const __m128i high = _mm_set1_epi32(~0x7F);
    while (codePoints - taken >= 16 && space - taken >= 16) {
      const __m128i* at = reinterpret_cast<const __m128i*>(in + 4 * taken);
      __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
      __m128i c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
      __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), high);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
      __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + taken), bytes);
      taken += 16;
    }
#endif
    while (codePoints - taken >= 4 && space - taken >= 4) {
      uint32_t four[4];
      memcpy(four, in + 4 * taken, sizeof four);
      if (((four[0] | four[1] | four[2] | four[3]) & ~uint32_t{0x7F}) != 0) break;
      out[taken] = static_cast<uint8_t>(four[0]);
      out[taken + 1] = static_cast<uint8_t>(four[1]);
      out[taken + 2] = static_cast<uint8_t>(four[2]);
      out[taken + 3] = static_cast<uint8_t>(four[3]);
      taken += 4;
    }
    return taken;
  };
  return encodeAll(buffers, consumed, produced, unicode::encodeUtf8<Grammar::kLenient>, asciiRun);
}

// UTF-16.

int32_t Utf16Encoder::encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) {
  return charResult(utf16Step(codePoint, out, spaceOf(space), byteOrder_ == kByteOrderBigEndian));
}

tresult Utf16Encoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  // The byte order is fixed per loop, so the step has no branch on it.
  if (byteOrder_ == kByteOrderBigEndian) {
    return encodeAll(buffers, consumed, produced, [](uint32_t codePoint, uint8_t* out, uint32_t space) {
      return utf16Step(codePoint, out, space, true);
    });
  }
  return encodeAll(buffers, consumed, produced, [](uint32_t codePoint, uint8_t* out, uint32_t space) {
    return utf16Step(codePoint, out, space, false);
  });
}

// Straight from UTF-16.

bool directEncodingOf(TextEncoding encoding, DirectEncoding* out) {
  switch (encoding) {
    case kEncodingUtf8:
      *out = DirectEncoding::kUtf8;
      return true;
    case kEncodingUtf16LE:
      *out = DirectEncoding::kUtf16LE;
      return true;
    case kEncodingUtf16BE:
      *out = DirectEncoding::kUtf16BE;
      return true;
    default:
      return false;
  }
}

int32_t encodeUtf16UnitsBeforeSurrogate(bool bigEndian, const char16_t* units, int32_t count, uint8_t* out,
                                        int32_t* size) {
  // UTF-16: every unit that is no surrogate is its own code point and its
  // own two bytes. Four at a time: a lane is 0 exactly where its unit is a
  // surrogate.
  int32_t n = 0;
  for (; n + 4 <= count; n += 4) {
    uint64_t four;
    memcpy(&four, units + n, sizeof four);
    uint64_t lanes = (four & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull;
    if (((lanes - 0x0001000100010001ull) & ~lanes & 0x8000800080008000ull) != 0) break;
  }
  while (n < count && (units[n] & 0xF800) != 0xD800) ++n;
  if (bigEndian == (std::endian::native == std::endian::big)) {
    memcpy(out, units, 2 * static_cast<size_t>(n));
  } else {
    for (int32_t i = 0; i < n; ++i) {
      uint16_t swapped = __builtin_bswap16(static_cast<uint16_t>(units[i]));
      memcpy(out + 2 * i, &swapped, 2);
    }
  }
  *size += 2 * n;
  return n;
}

}  // namespace ryx
