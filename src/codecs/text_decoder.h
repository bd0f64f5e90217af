// The text decoders: bytes of one encoding in, UTF-32 code points in native
// byte order out.
#ifndef RYXTEXT_CODECS_TEXT_DECODER_H_
#define RYXTEXT_CODECS_TEXT_DECODER_H_

#include <ryxtext/encoding.h>

#include "codecs/data_transformer.h"
#include "codecs/text_encoding.h"

namespace ryx {

// The base of every decoder. transform decodes while the output has room
// for a code point and always returns kResultOk. A malformed sequence
// becomes one U+FFFD for its maximal malformed subpart (the longest start
// of a well-formed sequence, at least one byte) and decoding goes on. A
// trailing incomplete sequence stays unconsumed until more input comes;
// once finish is set it too becomes U+FFFD, so no input is left behind.
// Thread safety: one thread at a time; only the reference count is atomic.
class TextDecoder : public DataTransformer<> {
 public:
  // Decodes one character at `in`, which has `available` bytes, into
  // `*codePoint`. Returns the bytes used, 0 when more bytes are needed, or
  // -1 when the bytes are malformed (then `*codePoint` is unchanged).
  virtual int32_t decodeChar(uint32_t* codePoint, const uint8_t* in, int32_t available) = 0;

 protected:
  TextDecoder() = default;
  ~TextDecoder() override = default;
};

// Each byte is the code point of its value (ASCII, Latin-1 and every
// encoding without a decoder of its own).
// Thread safety: as TextDecoder.
class ByteDecoder final : public TextDecoder {
 public:
  static ByteDecoder* create() { return new (std::nothrow) ByteDecoder; }
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  int32_t decodeChar(uint32_t* codePoint, const uint8_t* in, int32_t available) override;

 private:
  ~ByteDecoder() override = default;
};

// decodeChar reads UTF-8 in the original scheme of up to six bytes (the
// lenient grammar of codecs/unicode.h): overlong forms are refused by a
// lower bound on the second byte; surrogate values and values above
// 0x10FFFF are accepted. transform reads the strict grammar.
// Thread safety: as TextDecoder.
class Utf8Decoder final : public TextDecoder {
 public:
  static Utf8Decoder* create() { return new (std::nothrow) Utf8Decoder; }
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  int32_t decodeChar(uint32_t* codePoint, const uint8_t* in, int32_t available) override;

 private:
  ~Utf8Decoder() override = default;
};

// UTF-16 in the byte order given at creation; a surrogate pair gives one
// code point, an unpaired surrogate is malformed.
// Thread safety: as TextDecoder.
class Utf16Decoder final : public TextDecoder {
 public:
  static Utf16Decoder* create(int32_t byteOrder) { return new (std::nothrow) Utf16Decoder(byteOrder); }
  tresult transform(TransformBuffers* buffers, int32_t* consumed, int32_t* produced) override;
  int32_t decodeChar(uint32_t* codePoint, const uint8_t* in, int32_t available) override;

 private:
  explicit Utf16Decoder(int32_t byteOrder) : byteOrder_(byteOrder) {}
  ~Utf16Decoder() override = default;
  int32_t byteOrder_;  // kByteOrderBigEndian for 'U16B', kByteOrderLittleEndian for 'U16L'
};

}  // namespace ryx

#endif  // RYXTEXT_CODECS_TEXT_DECODER_H_
