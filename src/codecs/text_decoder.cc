#include "codecs/text_decoder.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/unicode.h"

namespace ryx {
namespace {

using unicode::Grammar;
using unicode::Result;

inline void storeCodePoint(uint8_t* out, uint32_t codePoint) { memcpy(out, &codePoint, 4); }

inline uint16_t loadUnit(const uint8_t* in, int32_t byteOrder) {
  return byteOrder == kByteOrderBigEndian ? static_cast<uint16_t>((in[0] << 8) | in[1])
                                          : static_cast<uint16_t>((in[1] << 8) | in[0]);
}

// The UTF-16 step over bytes in `byteOrder`, its lengths in bytes: a single
// trailing byte is a proper start like a trailing high surrogate.
template <Grammar grammar>
inline unicode::Step utf16Step(const uint8_t* in, uint32_t available, int32_t byteOrder, uint32_t* codePoint) {
  if (available < 2) return {Result::kSourceExhausted, 0};
  unicode::Step step = unicode::decodeUtf16<grammar>(
      [&](uint32_t i) -> uint32_t { return loadUnit(in + 2 * i, byteOrder); }, available / 2, codePoint);
  step.length *= 2;
  return step;
}

// No run of several characters at once: every character takes a step.
struct NoRun {
  uint32_t operator()(const uint8_t*, uint32_t, uint8_t*, uint32_t) const { return 0; }
};

// The loop of the decoders around their step (inlined, so there is no call
// per character): step(in, left, &codePoint) answers as the steps of
// codecs/unicode.h, its length in bytes. `run` may first take a run of
// single-byte characters at once: it returns how many it wrote (4 output
// bytes each), 0 to leave the next character to `step`. Malformed subparts
// become U+FFFD; with finish set, so does a trailing proper start that can
// no longer complete.
template <class Step, class Run = NoRun>
tresult decodeAll(const TransformBuffers* buffers, int32_t* consumed, int32_t* produced, Step step, Run run = {}) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  const uint8_t* in = buffers->input;
  uint32_t left = in ? buffers->inputSize : 0;
  uint8_t* out = buffers->output;
  uint32_t space = out ? buffers->outputSize : 0;
  const uint8_t* const inStart = in;
  uint8_t* const outStart = out;
  while (space >= 4 && left > 0) {
    if (uint32_t taken = run(in, left, out, space)) {
      in += taken;
      left -= taken;
      out += 4 * taken;
      space -= 4 * taken;
      continue;
    }
    uint32_t codePoint = 0;
    unicode::Step taken = step(in, left, &codePoint);
    uint32_t used = static_cast<uint32_t>(taken.length);
    if (taken.result != Result::kOk) {
      if (taken.result == Result::kSourceExhausted) {
        if (!buffers->finish) break;
        used = left;
      }
      codePoint = unicode::kReplacement;
    }
    storeCodePoint(out, codePoint);
    out += 4;
    space -= 4;
    in += used;
    left -= used;
  }
  *consumed = static_cast<int32_t>(in - inStart);
  *produced = static_cast<int32_t>(out - outStart);
  return kResultOk;
}

}  // namespace

// Bytes.

int32_t ByteDecoder::decodeChar(uint32_t* codePoint, const uint8_t* in, int32_t available) {
  if (available <= 0) return 0;
  *codePoint = in[0];
  return 1;
}

tresult ByteDecoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  uint32_t count = buffers->input ? buffers->inputSize : 0;
  uint32_t room = buffers->output ? buffers->outputSize / 4 : 0;
  uint32_t n = count < room ? count : room;
  const uint8_t* in = buffers->input;
  uint8_t* out = buffers->output;
  for (uint32_t i = 0; i < n; ++i) storeCodePoint(out + 4 * i, in[i]);
  *consumed = static_cast<int32_t>(n);
  *produced = static_cast<int32_t>(4 * n);
  return kResultOk;
}

// UTF-8.

int32_t Utf8Decoder::decodeChar(uint32_t* codePoint, const uint8_t* in, int32_t available) {
  // decodeChar answers for whole sequences only: fewer bytes than the lead
  // asks for need more, whatever they hold; any malformed subpart is -1.
  if (available <= 0) return 0;
  int32_t length = unicode::utf8Lead<Grammar::kLenient>(in[0]).length;
  if (length == 0) return -1;
  if (available < length) return 0;
  unicode::Step step = unicode::decodeUtf8<Grammar::kLenient>(in, static_cast<uint32_t>(available), codePoint);
  return step.result == Result::kOk ? step.length : -1;
}

tresult Utf8Decoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  // Text is read as Unicode defines UTF-8: what decodeChar would take as a
  // surrogate, a value above U+10FFFF or a 5- or 6-byte form becomes U+FFFD
  // for each maximal subpart, as ICU and Python replace it.
  // Runs of ASCII at once, sixteen or eight bytes a step, while they
  // last: the common case of markup and source text.
  auto asciiRun = [](const uint8_t* in, uint32_t left, uint8_t* out, uint32_t space) -> uint32_t {
    uint32_t taken = 0;
#if defined(__SSE2__)
    // Bytes to 32-bit lanes in two unpacks (x86 is little-endian, as
    // storeCodePoint writes).
    const __m128i zero = _mm_setzero_si128();
    while (left - taken >= 16 && space - 4 * taken >= 64) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + taken));
      if (_mm_movemask_epi8(chunk) != 0) break;
      __m128i low = _mm_unpacklo_epi8(chunk, zero), high = _mm_unpackhi_epi8(chunk, zero);
      __m128i* at = reinterpret_cast<__m128i*>(out + 4 * taken);
      _mm_storeu_si128(at, _mm_unpacklo_epi16(low, zero));
      _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(low, zero));
      _mm_storeu_si128(at + 2, _mm_unpacklo_epi16(high, zero));
      _mm_storeu_si128(at + 3, _mm_unpackhi_epi16(high, zero));
      taken += 16;
    }
#endif
    while (left - taken >= 8 && space - 4 * taken >= 32) {
      uint64_t word;
      memcpy(&word, in + taken, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      for (int k = 0; k < 8; ++k) storeCodePoint(out + 4 * (taken + k), in[taken + k]);
      taken += 8;
    }
    return taken;
  };
  return decodeAll(
      buffers, consumed, produced,
      [](const uint8_t* in, uint32_t left, uint32_t* codePoint) {
        return unicode::decodeUtf8<Grammar::kStrict>(in, left, codePoint);
      },
      asciiRun);
}

// UTF-16.

int32_t Utf16Decoder::decodeChar(uint32_t* codePoint, const uint8_t* in, int32_t available) {
  // decodeChar reports any malformed unit as -1, whatever its length.
  if (available <= 0) return 0;
  unicode::Step step = utf16Step<Grammar::kStrict>(in, static_cast<uint32_t>(available), byteOrder_, codePoint);
  return step.result == Result::kOk ? step.length : step.result == Result::kSourceExhausted ? 0 : -1;
}

tresult Utf16Decoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  // The byte order is fixed per loop, so the step has no branch on it.
  if (byteOrder_ == kByteOrderBigEndian) {
    return decodeAll(buffers, consumed, produced, [](const uint8_t* in, uint32_t left, uint32_t* codePoint) {
      return utf16Step<Grammar::kStrict>(in, left, kByteOrderBigEndian, codePoint);
    });
  }
  return decodeAll(buffers, consumed, produced, [](const uint8_t* in, uint32_t left, uint32_t* codePoint) {
    return utf16Step<Grammar::kStrict>(in, left, kByteOrderLittleEndian, codePoint);
  });
}

}  // namespace ryx
