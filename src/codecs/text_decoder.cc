#include "codecs/text_decoder.h"

#include <string.h>

#include "codecs/utf16.h"

namespace ryx {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

inline void storeCodePoint(uint8_t* out, uint32_t codePoint) { memcpy(out, &codePoint, 4); }

// The shape of a UTF-8 sequence by its lead byte: its length (0 for a byte
// that cannot lead), the range of its second byte (refusing overlong forms
// and, in Unicode's form, surrogates and values above U+10FFFF) and the bits
// the lead contributes.
struct Utf8Lead {
  int32_t length;
  uint8_t lowestSecond;
  uint8_t highestSecond;
  uint8_t valueMask;
};

// `unicode`: the well-formed sequences of the Unicode standard (table 3-7),
// as the transform reads text; otherwise decodeChar's wider grammar, which
// also takes surrogate values, values up to 0x7FFFFFFF and 5- and 6-byte
// forms.
template <bool unicode>
inline Utf8Lead utf8Lead(uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0, 0x7F};
  if (lead < 0xC2) return {0, 0, 0, 0};
  if (lead < 0xE0) return {2, 0x80, 0xBF, 0x1F};
  if (lead < 0xF0) {
    return {3, static_cast<uint8_t>(lead == 0xE0 ? 0xA0 : 0x80),
            static_cast<uint8_t>(unicode && lead == 0xED ? 0x9F : 0xBF), 0x0F};
  }
  if (unicode && lead > 0xF4) return {0, 0, 0, 0};
  if (lead < 0xF8) {
    return {4, static_cast<uint8_t>(lead == 0xF0 ? 0x90 : 0x80),
            static_cast<uint8_t>(unicode && lead == 0xF4 ? 0x8F : 0xBF), 0x07};
  }
  if (lead < 0xFC) return {5, static_cast<uint8_t>(lead == 0xF8 ? 0x88 : 0x80), 0xBF, 0x03};
  if (lead < 0xFE) return {6, static_cast<uint8_t>(lead == 0xFC ? 0x84 : 0x80), 0xBF, 0x01};
  return {0, 0, 0, 0};
}

// One step of the UTF-8 transform, under the grammar `unicode` selects.
// Returns the bytes of a complete character (value in *codePoint); 0 when
// the `available` bytes are a proper start of a well-formed sequence; or
// minus the length of the maximal malformed subpart (Unicode's recommended
// practice: "ED A0 80" is three subparts of one byte each, "E2 82 41" one
// of two, then "A").
template <bool unicode>
inline int32_t utf8Step(const uint8_t* in, uint32_t available, uint32_t* codePoint) {
  // ASCII, two- and three-byte characters first, without the table: most
  // text.
  uint32_t first = in[0];
  if (first < 0x80) {
    *codePoint = first;
    return 1;
  }
  if (first >= 0xC2 && first < 0xE0 && available >= 2 && (in[1] & 0xC0) == 0x80) {
    *codePoint = ((first & 0x1Fu) << 6) | (in[1] & 0x3Fu);
    return 2;
  }
  // Three-byte characters (CJK text) too; what fails here takes the table.
  if (first >= 0xE0 && first < 0xF0 && available >= 3 && (in[2] & 0xC0) == 0x80) {
    uint32_t second = in[1];
    uint32_t lowest = first == 0xE0 ? 0xA0 : 0x80, highest = unicode && first == 0xED ? 0x9F : 0xBF;
    if (second >= lowest && second <= highest) {
      *codePoint = ((first & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (in[2] & 0x3Fu);
      return 3;
    }
  }
  Utf8Lead lead = utf8Lead<unicode>(in[0]);
  if (lead.length == 0) return -1;
  uint32_t value = in[0] & lead.valueMask;
  for (int32_t i = 1; i < lead.length; ++i) {
    if (static_cast<uint32_t>(i) >= available) return 0;
    uint8_t next = in[i];
    uint8_t lowest = i == 1 ? lead.lowestSecond : 0x80;
    uint8_t highest = i == 1 ? lead.highestSecond : 0xBF;
    if (next < lowest || next > highest) return -i;
    value = (value << 6) | (next & 0x3F);
  }
  *codePoint = value;
  return lead.length;
}

inline uint16_t loadUnit(const uint8_t* in, int32_t byteOrder) {
  return byteOrder == kByteOrderBigEndian ? static_cast<uint16_t>((in[0] << 8) | in[1])
                                          : static_cast<uint16_t>((in[1] << 8) | in[0]);
}

// As utf8Step, for UTF-16: an unpaired surrogate is a malformed subpart of
// one unit, a single trailing byte a proper start.
inline int32_t utf16Step(const uint8_t* in, uint32_t available, int32_t byteOrder, uint32_t* codePoint) {
  if (available < 2) return 0;
  uint16_t first = loadUnit(in, byteOrder);
  if (first < 0xD800 || first > 0xDFFF) {
    *codePoint = first;
    return 2;
  }
  if (first >= 0xDC00) return -2;
  if (available < 4) return 0;
  uint16_t second = loadUnit(in + 2, byteOrder);
  if (!utf16::isLowSurrogate(second)) return -2;
  *codePoint = utf16::combineSurrogates(first, second);
  return 4;
}

// No run of several characters at once: every character takes a step.
struct NoRun {
  uint32_t operator()(const uint8_t*, uint32_t, uint8_t*, uint32_t) const { return 0; }
};

// The loop of the decoders around their step function (inlined, so there is
// no call per character). `run` may first take a run of single-byte
// characters at once: it returns how many it wrote (4 output bytes each),
// 0 to leave the next character to `step`. Malformed subparts become
// U+FFFD; with finish set, so does a trailing proper start that can no
// longer complete.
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
    int32_t used = step(in, left, &codePoint);
    if (used == 0) {
      if (!buffers->finish) break;
      used = -static_cast<int32_t>(left);
    }
    if (used < 0) {
      codePoint = kReplacementCharacter;
      used = -used;
    }
    storeCodePoint(out, codePoint);
    out += 4;
    space -= 4;
    in += used;
    left -= static_cast<uint32_t>(used);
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
  int32_t length = utf8Lead<false>(in[0]).length;
  if (length == 0) return -1;
  if (available < length) return 0;
  int32_t used = utf8Step<false>(in, static_cast<uint32_t>(available), codePoint);
  return used < 0 ? -1 : used;
}

tresult Utf8Decoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  // Text is read as Unicode defines UTF-8: what decodeChar would take as a
  // surrogate, a value above U+10FFFF or a 5- or 6-byte form becomes U+FFFD
  // for each maximal subpart, as ICU and Python replace it.
  // Eight ASCII bytes at once when they are there: the common case of
  // markup and source text.
  auto asciiRun = [](const uint8_t* in, uint32_t left, uint8_t* out, uint32_t space) -> uint32_t {
    if (left < 8 || space < 32) return 0;
    uint64_t word;
    memcpy(&word, in, 8);
    if ((word & 0x8080808080808080ull) != 0) return 0;
    for (int k = 0; k < 8; ++k) storeCodePoint(out + 4 * k, in[k]);
    return 8;
  };
  return decodeAll(
      buffers, consumed, produced,
      [](const uint8_t* in, uint32_t left, uint32_t* codePoint) { return utf8Step<true>(in, left, codePoint); },
      asciiRun);
}

// UTF-16.

int32_t Utf16Decoder::decodeChar(uint32_t* codePoint, const uint8_t* in, int32_t available) {
  // decodeChar reports any malformed unit as -1, whatever its length.
  int32_t used = available > 0 ? utf16Step(in, static_cast<uint32_t>(available), byteOrder_, codePoint) : 0;
  return used < 0 ? -1 : used;
}

tresult Utf16Decoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  // The byte order is fixed per loop, so the step has no branch on it.
  if (byteOrder_ == kByteOrderBigEndian) {
    return decodeAll(buffers, consumed, produced, [](const uint8_t* in, uint32_t left, uint32_t* codePoint) {
      return utf16Step(in, left, kByteOrderBigEndian, codePoint);
    });
  }
  return decodeAll(buffers, consumed, produced, [](const uint8_t* in, uint32_t left, uint32_t* codePoint) {
    return utf16Step(in, left, kByteOrderLittleEndian, codePoint);
  });
}

}  // namespace ryx
