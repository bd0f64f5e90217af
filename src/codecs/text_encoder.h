// The text encoders: UTF-32 code points in native byte order in, bytes of
// one encoding out.
#ifndef RYXTEXT_CODECS_TEXT_ENCODER_H_
#define RYXTEXT_CODECS_TEXT_ENCODER_H_

#include <ryxtext/encoding.h>

#include "codecs/data_transformer.h"
#include "codecs/text_encoding.h"
#include "codecs/unicode.h"
#include "codecs/utf8.h"

namespace ryx {

// The base of every encoder. transform consumes whole 4-byte code points
// and writes their bytes; a code point that cannot be encoded becomes
// U+FFFD, and the call stops with kResultFailed when the output has no room
// for the next one. The finish flag is not consulted: a trailing partial
// code point stays unconsumed.
// Thread safety: one thread at a time; only the reference count is atomic.
class TextEncoder : public DataTransformer<> {
 public:
  // Writes the bytes of `codePoint` at `out`, which has `space` bytes.
  // Returns the bytes written, 0 when `space` is too small, or -1 when the
  // code point cannot be encoded.
  virtual int32_t encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) = 0;

 protected:
  TextEncoder() = default;
  ~TextEncoder() override = default;
};

// One byte per code point, "?" for code points from 0x80.
// Thread safety: as TextEncoder.
class AsciiEncoder final : public TextEncoder {
 public:
  static AsciiEncoder* create() { return new (std::nothrow) AsciiEncoder; }
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  int32_t encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) override;

 private:
  ~AsciiEncoder() override = default;
};

// One byte per code point, "?" for code points from 0x100.
// Thread safety: as TextEncoder.
class Latin1Encoder final : public TextEncoder {
 public:
  static Latin1Encoder* create() { return new (std::nothrow) Latin1Encoder; }
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  int32_t encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) override;

 private:
  ~Latin1Encoder() override = default;
};

// One to six bytes per code point in the original UTF-8 scheme (up to
// 0x7FFFFFFF; surrogate values are encoded as they are): the lenient
// grammar of codecs/unicode.h.
// Thread safety: as TextEncoder.
class Utf8Encoder final : public TextEncoder {
 public:
  static Utf8Encoder* create() { return new (std::nothrow) Utf8Encoder; }
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  int32_t encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) override;

 private:
  ~Utf8Encoder() override = default;
};

// One 16-bit unit or a surrogate pair per code point, in the byte order
// given at creation; surrogate values and values from 0x110000 cannot be
// encoded.
// Thread safety: as TextEncoder.
class Utf16Encoder final : public TextEncoder {
 public:
  static Utf16Encoder* create(int32_t byteOrder) { return new (std::nothrow) Utf16Encoder(byteOrder); }
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  int32_t encodeChar(uint32_t codePoint, uint8_t* out, int32_t space) override;

 private:
  explicit Utf16Encoder(int32_t byteOrder) : byteOrder_(byteOrder) {}
  ~Utf16Encoder() override = default;
  int32_t byteOrder_;  // kByteOrderBigEndian for 'U16B', kByteOrderLittleEndian for 'U16L'
};

// Utf8Encoder and Utf16Encoder applied straight to UTF-16 text, for a
// writer that holds its text as UTF-16 (the text streamer): the bytes are
// those the encoder's transform makes of the code points the units stand
// for, without 32-bit code points in between.
enum class DirectEncoding : int32_t { kUtf8, kUtf16LE, kUtf16BE };

// The direct form of `encoding` when its encoder is Utf8Encoder or
// Utf16Encoder (then true), else false and *out untouched.
bool directEncodingOf(TextEncoding encoding, DirectEncoding* out);

// Utf16Encoder's part of encodeUnitsBeforeSurrogate, in either byte order.
int32_t encodeUtf16UnitsBeforeSurrogate(bool bigEndian, const char16_t* units, int32_t count, uint8_t* out,
                                        int32_t* size);
// The encoder's bytes of the units before the first surrogate (paired or
// lone) among `count`, at `out` with room for 3 bytes a unit. Returns the
// units taken (the first surrogate's index, or count) and adds the bytes
// written to *size.
inline int32_t encodeUnitsBeforeSurrogate(DirectEncoding encoding, const char16_t* units, int32_t count, uint8_t* out,
                                          int32_t* size) {
  if (encoding == DirectEncoding::kUtf8)
    return utf8::fromUtf16BeforeSurrogate(units, count, reinterpret_cast<char*>(out), size);
  return encodeUtf16UnitsBeforeSurrogate(encoding == DirectEncoding::kUtf16BE, units, count, out, size);
}

// The encoder's bytes of one code point up to U+10FFFF at `out` (room for
// 4): a surrogate value keeps its three bytes in UTF-8 and becomes U+FFFD
// in UTF-16, as encodeChar and transform have it. Returns the count, 1 to 4.
inline int32_t encodeCodePoint(DirectEncoding encoding, uint32_t codePoint, uint8_t* out) {
  if (encoding == DirectEncoding::kUtf8) return unicode::putUtf8(codePoint, out);
  const int high = encoding == DirectEncoding::kUtf16BE ? 0 : 1;  // the byte that takes a unit's top 8 bits
  auto put = [&](uint32_t i, uint32_t unit) {
    out[2 * i + high] = static_cast<uint8_t>(unit >> 8);
    out[2 * i + 1 - high] = static_cast<uint8_t>(unit);
  };
  unicode::Step step = unicode::encodeUtf16<unicode::Grammar::kStrict>(codePoint, 2, put);
  if (step.result != unicode::Result::kOk)
    step = unicode::encodeUtf16<unicode::Grammar::kStrict>(unicode::kReplacement, 2, put);
  return 2 * step.length;
}

}  // namespace ryx

#endif  // RYXTEXT_CODECS_TEXT_ENCODER_H_
