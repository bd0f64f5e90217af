// The text encoders: UTF-32 code points in native byte order in, bytes of
// one encoding out.
#ifndef RYXTEXT_CODECS_TEXT_ENCODER_H_
#define RYXTEXT_CODECS_TEXT_ENCODER_H_

#include <ryxtext/encoding.h>

#include "codecs/data_transformer.h"
#include "codecs/text_encoding.h"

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
// 0x7FFFFFFF; surrogate values are encoded as they are).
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

}  // namespace ryx

#endif  // RYXTEXT_CODECS_TEXT_ENCODER_H_
