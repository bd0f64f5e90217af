#include "codecs/text_encoder.h"

#include <string.h>

#include <bit>

#include "codecs/utf16.h"

namespace ryx {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The transform of the one-byte encoders: every code point takes one byte,
// so the loop runs min(code points, space) times without checks inside.
// Each transform below has encodeChar's results, inlined and without a
// virtual call per code point.
template <uint32_t kLimit>
tresult encodeBytes(const TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  uint32_t count = buffers->input ? buffers->inputSize / 4 : 0;
  uint32_t space = buffers->output ? buffers->outputSize : 0;
  uint32_t n = count < space ? count : space;
  const uint8_t* in = buffers->input;
  uint8_t* out = buffers->output;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t codePoint;
    memcpy(&codePoint, in + 4 * i, 4);
    out[i] = codePoint < kLimit ? static_cast<uint8_t>(codePoint) : '?';
  }
  *consumed = static_cast<int32_t>(4 * n);
  *produced = static_cast<int32_t>(n);
  // Stopped by the output, with a whole code point still to encode.
  return n < count ? kResultFailed : kResultOk;
}

}  // namespace

// ASCII and Latin-1.

int32_t AsciiEncoder::encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) {
  if (space <= 0) return 0;
  *out = codePoint < 0x80 ? static_cast<uint8_t>(codePoint) : '?';
  return 1;
}

tresult AsciiEncoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  return encodeBytes<0x80>(buffers, consumed, produced);
}

int32_t Latin1Encoder::encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) {
  if (space <= 0) return 0;
  *out = codePoint < 0x100 ? static_cast<uint8_t>(codePoint) : '?';
  return 1;
}

tresult Latin1Encoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  return encodeBytes<0x100>(buffers, consumed, produced);
}

// UTF-8.

int32_t Utf8Encoder::encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) {
  if (codePoint < 0x80) {
    if (space < 1) return 0;
    out[0] = static_cast<uint8_t>(codePoint);
    return 1;
  }
  int32_t length;
  uint8_t lead;
  if (codePoint < 0x800) {
    length = 2;
    lead = 0xC0;
  } else if (codePoint <= 0xFFFF) {
    length = 3;
    lead = 0xE0;
  } else if (codePoint <= 0x1FFFFF) {
    length = 4;
    lead = 0xF0;
  } else if (codePoint <= 0x3FFFFFF) {
    length = 5;
    lead = 0xF8;
  } else if (codePoint <= 0x7FFFFFFF) {
    length = 6;
    lead = 0xFC;
  } else {
    return -1;
  }
  if (space < length) return 0;
  // Continuation bytes from the last, 6 bits each; the lead takes the rest.
  for (int32_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  out[0] = static_cast<uint8_t>(lead | codePoint);
  return length;
}

tresult Utf8Encoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  const uint8_t* in = buffers->input;
  uint32_t left = in ? buffers->inputSize : 0;
  uint8_t* out = buffers->output;
  uint32_t space = out ? buffers->outputSize : 0;
  const uint8_t* const inStart = in;
  uint8_t* const outStart = out;
  tresult result = kResultOk;
  while (left >= 4) {
    // Four ASCII code points at a time while they last.
    while (left >= 16 && space >= 4) {
      uint32_t four[4];
      memcpy(four, in, sizeof four);
      if (((four[0] | four[1] | four[2] | four[3]) & ~uint32_t{0x7F}) != 0) break;
      out[0] = static_cast<uint8_t>(four[0]);
      out[1] = static_cast<uint8_t>(four[1]);
      out[2] = static_cast<uint8_t>(four[2]);
      out[3] = static_cast<uint8_t>(four[3]);
      out += 4;
      space -= 4;
      in += 16;
      left -= 16;
    }
    if (left < 4) break;
    uint32_t codePoint;
    memcpy(&codePoint, in, 4);
    if (codePoint < 0x80 && space > 0) {
      // Runs of ASCII, the common case, take no branch per length.
      *out++ = static_cast<uint8_t>(codePoint);
      --space;
    } else {
      int32_t room = space < 0x7FFFFFFF ? static_cast<int32_t>(space) : 0x7FFFFFFF;
      int32_t n = Utf8Encoder::encodeChar(codePoint, out, room);
      if (n < 0) n = Utf8Encoder::encodeChar(kReplacementCharacter, out, room);
      if (n <= 0) {
        result = kResultFailed;
        break;
      }
      out += n;
      space -= static_cast<uint32_t>(n);
    }
    in += 4;
    left -= 4;
  }
  *consumed = static_cast<int32_t>(in - inStart);
  *produced = static_cast<int32_t>(out - outStart);
  return result;
}

// UTF-16.

int32_t Utf16Encoder::encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) {
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint >= 0x110000) return -1;
  uint16_t units[2];
  int32_t count;
  if (codePoint < 0x10000) {
    units[0] = static_cast<uint16_t>(codePoint);
    count = 1;
  } else {
    units[0] = static_cast<uint16_t>(utf16::highSurrogate(codePoint));
    units[1] = static_cast<uint16_t>(utf16::lowSurrogate(codePoint));
    count = 2;
  }
  if (space < 2 * count) return 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t high = static_cast<uint8_t>(units[i] >> 8);
    uint8_t low = static_cast<uint8_t>(units[i]);
    out[2 * i] = byteOrder_ == kByteOrderBigEndian ? high : low;
    out[2 * i + 1] = byteOrder_ == kByteOrderBigEndian ? low : high;
  }
  return 2 * count;
}

namespace {

inline void storeUnit(uint8_t* out, uint32_t unit, bool bigEndian) {
  out[bigEndian ? 0 : 1] = static_cast<uint8_t>(unit >> 8);
  out[bigEndian ? 1 : 0] = static_cast<uint8_t>(unit);
}

// Utf16Encoder's transform for one byte order: encodeChar's results (and
// U+FFFD for what it refuses), with the byte order fixed at compile time.
template <bool kBigEndian>
tresult encodeUtf16(const TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  if (!buffers || !consumed || !produced) return kInvalidArgument;
  const uint8_t* in = buffers->input;
  uint32_t left = in ? buffers->inputSize : 0;
  uint8_t* out = buffers->output;
  uint32_t space = out ? buffers->outputSize : 0;
  const uint8_t* const inStart = in;
  uint8_t* const outStart = out;
  tresult result = kResultOk;
  while (left >= 4) {
    uint32_t codePoint;
    memcpy(&codePoint, in, 4);
    if (codePoint >= 0x10000 && codePoint < 0x110000) {
      if (space < 4) {
        result = kResultFailed;
        break;
      }
      storeUnit(out, utf16::highSurrogate(codePoint), kBigEndian);
      storeUnit(out + 2, utf16::lowSurrogate(codePoint), kBigEndian);
      out += 4;
      space -= 4;
    } else {
      if (space < 2) {
        result = kResultFailed;
        break;
      }
      // Surrogate values and values beyond Unicode cannot be encoded.
      bool encodable = codePoint < 0xD800 || (codePoint > 0xDFFF && codePoint < 0x10000);
      storeUnit(out, encodable ? codePoint : kReplacementCharacter, kBigEndian);
      out += 2;
      space -= 2;
    }
    in += 4;
    left -= 4;
  }
  *consumed = static_cast<int32_t>(in - inStart);
  *produced = static_cast<int32_t>(out - outStart);
  return result;
}

}  // namespace

tresult Utf16Encoder::transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) {
  return byteOrder_ == kByteOrderBigEndian ? encodeUtf16<true>(buffers, consumed, produced)
                                           : encodeUtf16<false>(buffers, consumed, produced);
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
