// The encoding table, the codec factories, encodeChar/decodeChar and the
// codecs' transform loops.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codecs/text_decoder.h"
#include "codecs/text_encoder.h"
#include "codecs/text_encoding.h"
#include "core/ref_ptr.h"

namespace ryx {
namespace {

using Bytes = std::vector<uint8_t>;
using CodePoints = std::vector<uint32_t>;

Bytes bytesOf(const char* text, size_t size) { return Bytes(text, text + size); }
// Keeps zero bytes inside the text, because a std::string carries its own length. The UTF-16
// inputs below depend on that.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Lays the code points out as the encoders read them, four bytes each in the host's byte order.
// Sizes and consumed counts of encoder input are therefore multiples of four unless a test appends
// loose bytes.
Bytes utf32Of(const CodePoints& codePoints) {
  Bytes bytes(codePoints.size() * 4);
  // An empty vector may have a null data(), which memcpy does not accept even for a size of zero.
  if (!codePoints.empty()) std::memcpy(bytes.data(), codePoints.data(), bytes.size());
  return bytes;
}

// The division rounds down, so one to three bytes left over at the end are dropped without notice.
CodePoints codePointsOf(const uint8_t* bytes, size_t size) {
  CodePoints result(size / 4);
  if (!result.empty()) std::memcpy(result.data(), bytes, result.size() * 4);
  return result;
}

// Both counts are in bytes, also on the UTF-32 side. The output holds just the produced bytes and
// stays empty when the reported count is out of range.
struct TransformResult {
  tresult result;
  int32_t consumed;
  int32_t produced;
  Bytes output;
};

// One transform call with `outputSize` bytes of poisoned output space.
TransformResult transformOnce(IDataTransformer* transformer, const Bytes& input, uint32_t outputSize, bool finish) {
  // One byte more than the transformer is told about. It must still be 0xCC after the call, which
  // shows a write just past the permitted space.
  Bytes output(outputSize + 1, 0xCC);
  TransformBuffers buffers = {input.data(), output.data(), static_cast<uint32_t>(input.size()), outputSize,
                              static_cast<uint8_t>(finish)};
  TransformResult r;
  // A negative start value is no valid count, so a transform that leaves a count unset fails the
  // comparisons in the tests.
  r.consumed = -7;
  r.produced = -7;
  r.result = transformer->transform(&buffers, &r.consumed, &r.produced);
  EXPECT_EQ(output[outputSize], 0xCC) << "wrote past outputSize";
  // A count outside 0..outputSize must not be used as the end of the copy, which would read
  // outside the vector. The output then stays empty and the caller's comparison reports the
  // failure.
  if (r.produced >= 0 && static_cast<uint32_t>(r.produced) <= outputSize) {
    r.output.assign(output.begin(), output.begin() + r.produced);
  }
  return r;
}

// Goes through the factory, so a test using it also covers the choice of codec for the encoding.
// The encodeChar and decodeChar tests create the codec classes directly instead.
RefPtr<IDataTransformer> encoderFor(TextEncoding encoding) {
  return RefPtr<IDataTransformer>::adopt(createTextEncoder(encoding));
}
RefPtr<IDataTransformer> decoderFor(TextEncoding encoding) {
  return RefPtr<IDataTransformer>::adopt(createTextDecoder(encoding));
}

// The whole input through a decoder with finish set, in one call.
CodePoints decodeAll(TextEncoding encoding, const Bytes& input) {
  RefPtr<IDataTransformer> decoder = decoderFor(encoding);
  // Each code point written takes four bytes and uses up at least one byte of input, so four times
  // the input is always enough: 4 bytes of input get 20 bytes of output. The extra 4 leave room
  // for one code point even when the input is empty.
  TransformResult r = transformOnce(decoder.get(), input, static_cast<uint32_t>(input.size() * 4 + 4), true);
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and so
  // work only in functions returning void.
  EXPECT_EQ(r.result, kResultOk);
  EXPECT_EQ(r.consumed, static_cast<int32_t>(input.size())) << "finish must leave nothing behind";
  return codePointsOf(r.output.data(), r.output.size());
}

// The table.

TEST(EncodingTableTest, CodePagesNamesAndEightBitSet) {
  // A null xmlName means that the lookup itself must return null. The last row is a value that
  // none of the named constants has, and it must be answered just like kEncodingUnknown.
  static const struct {
    TextEncoding encoding;
    uint32_t codePage;
    const char* xmlName;
    bool eightBit;
  } cases[] = {
      {kEncodingAscii, 20127, "US-ASCII", true}, {kEncodingLatin1, 28591, "ISO-8859-1", true},
      {kEncodingAnsi, 1252, nullptr, true},      {kEncodingCp437, 437, nullptr, true},
      {kEncodingMacRoman, 10000, nullptr, true}, {kEncodingShiftJis, 932, nullptr, true},
      {kEncodingUtf8, 65001, "UTF-8", true},     {kEncodingUtf16LE, 1200, "UTF-16", false},
      {kEncodingUtf16BE, 1201, "UTF-16", false}, {kEncodingSystem, 0, nullptr, true},
      {kEncodingUnknown, 0, nullptr, false},     {0x55544639, 0, nullptr, false},  // 'UTF9'
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(codePageOf(c.encoding), c.codePage);
    if (c.xmlName) {
      ASSERT_NE(xmlEncodingNameOf(c.encoding), nullptr);
      EXPECT_STREQ(xmlEncodingNameOf(c.encoding), c.xmlName);
    } else {
      EXPECT_EQ(xmlEncodingNameOf(c.encoding), nullptr);
    }
    EXPECT_EQ(isEightBitEncoding(c.encoding), c.eightBit);
  }
  EXPECT_EQ(kEncodingUtf8, 0x55544638u);  // 'UTF8', the first character most significant
}

TEST(EncodingTableTest, ByteOrderMarks) {
  static const struct {
    TextEncoding encoding;
    Bytes mark;
  } cases[] = {
      {kEncodingUtf8, {0xEF, 0xBB, 0xBF}},
      {kEncodingUtf16LE, {0xFF, 0xFE}},
      {kEncodingUtf16BE, {0xFE, 0xFF}},
      {kEncodingAscii, {}},
      {kEncodingLatin1, {}},
      {kEncodingUnknown, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    // Starts at -1, so an encoding without a mark must have its size set to 0 and not merely left
    // alone.
    int32_t size = -1;
    const uint8_t* mark = byteOrderMarkOf(c.encoding, &size);
    // Fatal, because the size is used below as the length to read from the mark, and a wrong one
    // would read past its end.
    ASSERT_EQ(size, static_cast<int32_t>(c.mark.size()));
    EXPECT_EQ(mark == nullptr, c.mark.empty());
    if (mark) {
      EXPECT_EQ(Bytes(mark, mark + size), c.mark);
    }
  }
}

// The factories and the IDataTransformer frame.

TEST(CodecFactoryTest, EncodingsWithoutCodecEncodeAsAsciiAndDecodeBytes) {
  const TextEncoding encodings[] = {kEncodingAscii,    kEncodingAnsi,   kEncodingCp437,   kEncodingMacRoman,
                                    kEncodingShiftJis, kEncodingSystem, kEncodingUnknown, 0x12345678};
  for (TextEncoding encoding : encodings) {
    SCOPED_TRACE(encoding);
    RefPtr<IDataTransformer> encoder = encoderFor(encoding);
    ASSERT_TRUE(encoder);
    TransformResult e = transformOnce(encoder.get(), utf32Of({0x41, 0xE9, 0x20AC}), 16, false);
    EXPECT_EQ(e.result, kResultOk);
    // The input's 0xE9 and 0x20AC become one '?' each, even for kEncodingAnsi, whose code page
    // 1252 has characters for both.
    EXPECT_EQ(e.output, bytesOf("A??", 3));
    // Each byte decodes to the code point of the same value: 0x80 gives U+0080, not the character
    // that a code page assigns to it.
    EXPECT_EQ(decodeAll(encoding, {0x41, 0xE9, 0x80, 0xFF}), (CodePoints{0x41, 0xE9, 0x80, 0xFF}));
  }
}

TEST(CodecFactoryTest, CodecsAnswerTheirInterfaceAndPresetSizes) {
  const TextEncoding encodings[] = {kEncodingAscii, kEncodingLatin1, kEncodingUtf8, kEncodingUtf16LE, kEncodingUtf16BE};
  for (TextEncoding encoding : encodings) {
    SCOPED_TRACE(encoding);
    for (bool encoding_direction : {true, false}) {
      RefPtr<IDataTransformer> codec = encoding_direction ? encoderFor(encoding) : decoderFor(encoding);
      ASSERT_TRUE(codec);
      // A pointer that is neither null nor the codec, so the checks below prove that
      // queryInterface wrote it.
      void* out = reinterpret_cast<void*>(1);
      // Fatal, because the pointer is dereferenced below to release it, and the value 1 must never
      // get that far.
      ASSERT_EQ(codec->queryInterface(IDataTransformer::iid, &out), kResultOk);
      EXPECT_EQ(out, codec.get());
      // Gives back the reference that came with the successful query. Without this the codec would
      // outlive its RefPtr.
      static_cast<IUnknown*>(out)->release();
      // Made non-null again, so the null check below shows that a refused query clears the pointer
      // and does not just leave it.
      out = reinterpret_cast<void*>(1);
      EXPECT_EQ(codec->queryInterface(IStream::iid, &out), kNoInterface);
      EXPECT_EQ(out, nullptr);
      // Start values that differ from each other and from 16384, so that a size left unwritten is
      // noticed.
      int32_t inputSize = 1, outputSize = 2;
      EXPECT_EQ(codec->getBufferSizes(&inputSize, &outputSize), kResultOk);
      EXPECT_EQ(inputSize, 16384);
      EXPECT_EQ(outputSize, 16384);
      EXPECT_EQ(codec->open(5, 7), kResultOk);
      EXPECT_EQ(codec->close(), kResultOk);
    }
  }
}

// encodeChar.

TEST(EncodeCharTest, Cases) {
  // The factories hand out IDataTransformer, which is not enough here: encodeChar is called
  // through TextEncoder, so each encoder is made by its own class.
  RefPtr<TextEncoder> ascii = RefPtr<TextEncoder>::adopt(AsciiEncoder::create());
  RefPtr<TextEncoder> latin1 = RefPtr<TextEncoder>::adopt(Latin1Encoder::create());
  RefPtr<TextEncoder> utf8 = RefPtr<TextEncoder>::adopt(Utf8Encoder::create());
  RefPtr<TextEncoder> utf16le = RefPtr<TextEncoder>::adopt(Utf16Encoder::create(kByteOrderLittleEndian));
  RefPtr<TextEncoder> utf16be = RefPtr<TextEncoder>::adopt(Utf16Encoder::create(kByteOrderBigEndian));
  // A positive result is the number of bytes written, 0 means that the whole code point does not
  // fit, and -1 that the encoding has no form for it. ASCII and Latin-1 write '?' instead of
  // refusing. For UTF-16, U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and
  // its lower ten, 0x200, give DE00. With a space of 3 the pair does not fit and the result is 0.
  static const struct {
    int encoder;  // 0 ascii, 1 latin1, 2 utf8, 3 utf16le, 4 utf16be
    uint32_t codePoint;
    int32_t space;
    int32_t result;
    Bytes bytes;
  } cases[] = {
      {0, 0x41, 1, 1, {0x41}},
      {0, 0x7F, 1, 1, {0x7F}},
      {0, 0x80, 1, 1, {'?'}},
      {0, 0xE9, 1, 1, {'?'}},
      {0, 0x41, 0, 0, {}},
      {0, 0x41, -3, 0, {}},
      {1, 0xE9, 1, 1, {0xE9}},
      {1, 0xFF, 1, 1, {0xFF}},
      {1, 0x100, 1, 1, {'?'}},
      {1, 0xE9, 0, 0, {}},
      {2, 0x00, 1, 1, {0x00}},
      {2, 0xE9, 2, 2, {0xC3, 0xA9}},
      {2, 0xE9, 1, 0, {}},
      {2, 0x7FF, 2, 2, {0xDF, 0xBF}},
      {2, 0x800, 3, 3, {0xE0, 0xA0, 0x80}},
      {2, 0xD83D, 3, 3, {0xED, 0xA0, 0xBD}},  // surrogate values are encoded as they are
      {2, 0xFFFF, 3, 3, {0xEF, 0xBF, 0xBF}},
      {2, 0x10000, 4, 4, {0xF0, 0x90, 0x80, 0x80}},
      {2, 0x1F600, 4, 4, {0xF0, 0x9F, 0x98, 0x80}},
      {2, 0x1F600, 3, 0, {}},
      {2, 0x1FFFFF, 4, 4, {0xF7, 0xBF, 0xBF, 0xBF}},
      {2, 0x200000, 5, 5, {0xF8, 0x88, 0x80, 0x80, 0x80}},
      {2, 0x3FFFFFF, 5, 5, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
      {2, 0x4000000, 6, 6, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
      {2, 0x7FFFFFFF, 6, 6, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
      {2, 0x7FFFFFFF, 5, 0, {}},
      {2, 0x80000000, 6, -1, {}},
      {3, 0x41, 2, 2, {0x41, 0x00}},
      {4, 0x41, 2, 2, {0x00, 0x41}},
      {4, 0x1F600, 4, 4, {0xD8, 0x3D, 0xDE, 0x00}},
      {3, 0x1F600, 4, 4, {0x3D, 0xD8, 0x00, 0xDE}},
      {4, 0x10FFFF, 4, 4, {0xDB, 0xFF, 0xDF, 0xFF}},
      {4, 0x1F600, 3, 0, {}},
      {4, 0x41, 1, 0, {}},
      {4, 0xD800, 2, -1, {}},
      {3, 0xDFFF, 2, -1, {}},
      {4, 0x110000, 4, -1, {}},
  };
  // The order must match the numbers in the encoder column of the table.
  TextEncoder* encoders[] = {ascii.get(), latin1.get(), utf8.get(), utf16le.get(), utf16be.get()};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "encoder " << c.encoder << " U+" << std::hex << c.codePoint << " space "
                                    << std::dec << c.space);
    // The longest form in the table is six bytes, so at least two bytes behind it are left to show
    // an overrun.
    uint8_t out[8];
    std::memset(out, 0xCC, sizeof out);
    int32_t result = encoders[c.encoder]->encodeChar(c.codePoint, out, c.space);
    ASSERT_EQ(result, c.result);
    if (result > 0) {
      EXPECT_EQ(Bytes(out, out + result), c.bytes);
    }
    // After 0 or -1 the check starts at the first byte: a call that does not succeed must not
    // leave part of a sequence behind.
    int32_t untouched = result > 0 ? result : 0;
    for (size_t i = untouched; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xCC) << "byte " << i;
  }
}

// decodeChar.

// UTF-8 as the decoder reads it, written independently of the decoder:
// lengths by lead byte, continuation bytes 80..BF, and a lower bound on the
// second byte that refuses overlong forms.
int32_t referenceUtf8(const uint8_t* in, int32_t available, uint32_t* codePoint) {
  // The result follows decodeChar: the length read, 0 for an incomplete sequence, -1 for a
  // malformed one. The code point is written only on success, which the comparison with the
  // decoder relies on.
  if (available <= 0) return 0;
  uint8_t b = in[0];
  if (b < 0x80) {
    *codePoint = b;
    return 1;
  }
  // C0 and C1 get no length, since a two-byte form starting with them would hold a value below
  // 0x80. Continuation bytes, FE and FF cannot start a sequence either.
  int32_t length = b >= 0xC2 && b <= 0xDF   ? 2
                   : b >= 0xE0 && b <= 0xEF ? 3
                   : b >= 0xF0 && b <= 0xF7 ? 4
                   : b >= 0xF8 && b <= 0xFB ? 5
                   : b == 0xFC || b == 0xFD ? 6
                                            : 0;
  if (length == 0) return -1;
  // Comes before the look at the continuation bytes, so a short input gives 0 even if the bytes
  // present are already wrong: E2 41 with two available is incomplete, not malformed.
  if (available < length) return 0;
  // Indexed by sequence length. For length 3 the bound is A0, because E0 9F BF would be 0x7FF,
  // which fits in two bytes, while E0 A0 80 is 0x800, the first value that needs three.
  static const uint8_t lowest[] = {0, 0, 0x80, 0xA0, 0x90, 0x88, 0x84};
  // Keeps the lead byte's value bits: a length of 3 masks with 0x0F. E2 82 AC starts at 2, becomes
  // 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is 0x20AC.
  uint64_t value = b & (0xFF >> (length + 1));
  for (int32_t i = 1; i < length; ++i) {
    if (in[i] < 0x80 || in[i] > 0xBF) return -1;
    // Only the lowest lead of each length can begin an overlong form. Any higher lead already adds
    // a value bit that the shorter form cannot hold.
    if (i == 1 && (b == 0xE0 || b == 0xF0 || b == 0xF8 || b == 0xFC) && in[i] < lowest[length]) return -1;
    value = value * 64 + (in[i] - 0x80);
  }
  *codePoint = static_cast<uint32_t>(value);
  return length;
}

TEST(DecodeCharTest, Utf8EveryOneTwoAndThreeByteSequenceMatchesReference) {
  RefPtr<TextDecoder> decoder = RefPtr<TextDecoder>::adopt(Utf8Decoder::create());
  uint8_t in[3];
  int64_t checked = 0;
  for (uint32_t a = 0; a < 0x100; ++a) {
    for (uint32_t b = 0; b < 0x100; ++b) {
      // Sequences of three only where the lead asks for three or more, the
      // rest being settled by the first two bytes.
      uint32_t cEnd = a >= 0xE0 ? 0x100 : 1;
      for (uint32_t c = 0; c < cEnd; ++c) {
        in[0] = static_cast<uint8_t>(a);
        in[1] = static_cast<uint8_t>(b);
        in[2] = static_cast<uint8_t>(c);
        // Leads from E0 on are tried with all three bytes, which leaves the four-byte and longer
        // forms incomplete and expects 0 for them. Lower leads are tried with one byte and with
        // two.
        for (int32_t available = (a >= 0xE0 ? 3 : 1); available <= (a >= 0xE0 ? 3 : 2); ++available) {
          // With one byte available the second cannot matter, so that case is checked once for
          // each lead.
          if (available == 1 && b != 0) continue;
          // Both start from the same value, so the comparison also proves that the decoder leaves
          // the code point alone whenever it returns 0 or -1.
          uint32_t expected = 0xDEADBEEF, actual = 0xDEADBEEF;
          int32_t want = referenceUtf8(in, available, &expected);
          int32_t got = decoder->decodeChar(&actual, in, available);
          if (want != got || actual != expected) {
            ADD_FAILURE() << std::hex << a << " " << b << " " << c << " available " << available << ": got " << got
                          << " U+" << actual << ", expected " << want << " U+" << expected;
            // Ends at the first difference, since one wrong rule could otherwise report a great
            // many failures.
            return;
          }
          ++checked;
        }
      }
    }
  }
  // Guards against loop bounds that skip cases. The 32 leads from E0 on give 32 * 65536 = 2097152
  // checks, and the 224 lower ones 257 each, 57568 in all.
  EXPECT_GT(checked, 2000000);
}

TEST(DecodeCharTest, Cases) {
  RefPtr<TextDecoder> utf8 = RefPtr<TextDecoder>::adopt(Utf8Decoder::create());
  RefPtr<TextDecoder> utf16le = RefPtr<TextDecoder>::adopt(Utf16Decoder::create(kByteOrderLittleEndian));
  RefPtr<TextDecoder> utf16be = RefPtr<TextDecoder>::adopt(Utf16Decoder::create(kByteOrderBigEndian));
  RefPtr<TextDecoder> bytes = RefPtr<TextDecoder>::adopt(ByteDecoder::create());
  // The available count is separate from the bytes given, so a row can hold back part of its
  // input: D8 3D DE 00 with only two available returns 0, as the second half of the pair is still
  // to come. decodeChar takes more than the UTF-8 transform does: ED A0 80 gives 0xD800 and F4 90
  // 80 80 gives 0x110000 here, whereas the transform tests below expect U+FFFD for every one of
  // those bytes.
  static const struct {
    int decoder;  // 0 utf8, 1 utf16le, 2 utf16be, 3 bytes
    Bytes in;
    int32_t available;
    int32_t result;
    uint32_t codePoint;
  } cases[] = {
      {0, {0xC0, 0x80}, 2, -1, 0},
      {0, {0xC1, 0xBF}, 2, -1, 0},
      {0, {0xE0, 0x9F, 0xBF}, 3, -1, 0},
      {0, {0xE0, 0xA0, 0x80}, 3, 3, 0x800},
      {0, {0xED, 0xA0, 0x80}, 3, 3, 0xD800},
      {0, {0xF0, 0x8F, 0xBF, 0xBF}, 4, -1, 0},
      {0, {0xF0, 0x9F, 0x98, 0x80}, 4, 4, 0x1F600},
      {0, {0xF4, 0x90, 0x80, 0x80}, 4, 4, 0x110000},  // above 0x10FFFF is accepted
      {0, {0xF0, 0x9F, 0x98}, 3, 0, 0},
      {0, {0xF8, 0x87, 0xBF, 0xBF, 0xBF}, 5, -1, 0},
      {0, {0xF8, 0x88, 0x80, 0x80, 0x80}, 5, 5, 0x200000},
      {0, {0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}, 6, -1, 0},
      {0, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, 6, 6, 0x7FFFFFFF},
      {0, {0xFE}, 1, -1, 0},
      {0, {0xFF}, 1, -1, 0},
      {0, {0x41}, 0, 0, 0},
      {0, {0xE2, 0x41, 0x41}, 3, -1, 0},
      {1, {0x41, 0x00}, 2, 2, 0x41},
      {2, {0x00, 0x41}, 2, 2, 0x41},
      {2, {0xD8, 0x3D, 0xDE, 0x00}, 4, 4, 0x1F600},
      {2, {0xD8, 0x3D, 0xDE, 0x00}, 2, 0, 0},
      {1, {0x3D, 0xD8, 0x00, 0xDE}, 4, 4, 0x1F600},
      {2, {0xDC, 0x00}, 2, -1, 0},
      {2, {0xD8, 0x00, 0x00, 0x41}, 4, -1, 0},
      {2, {0xD8, 0x00, 0xD8, 0x00}, 4, -1, 0},
      {2, {0x00}, 1, 0, 0},
      {3, {0xE9}, 1, 1, 0xE9},
      {3, {0xE9}, 0, 0, 0},
  };
  // The order must match the numbers in the decoder column of the table.
  TextDecoder* decoders[] = {utf8.get(), utf16le.get(), utf16be.get(), bytes.get()};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    uint32_t codePoint = 0xDEADBEEF;
    ASSERT_EQ(decoders[c.decoder]->decodeChar(&codePoint, c.in.data(), c.available), c.result);
    // Unless the result is positive, the code point must keep its start value. The 0 in the last
    // column of such rows is only a filler.
    EXPECT_EQ(codePoint, c.result > 0 ? c.codePoint : 0xDEADBEEF);
  }
}

// Round trips.

TEST(CodecRoundTripTest, Utf8EveryCodePointAndTheLongForms) {
  RefPtr<TextEncoder> encoder = RefPtr<TextEncoder>::adopt(Utf8Encoder::create());
  RefPtr<TextDecoder> decoder = RefPtr<TextDecoder>::adopt(Utf8Decoder::create());
  // Returns whether the code point came through, so that the long loop can stop at its first
  // failure.
  auto check = [&](uint32_t codePoint) {
    uint8_t bytes[6];
    int32_t length = encoder->encodeChar(codePoint, bytes, 6);
    // The limits are the powers of two that each length can hold: 7, 11, 16, 21, 26 and 31 value
    // bits for one to six bytes.
    int32_t expectedLength = codePoint < 0x80        ? 1
                             : codePoint < 0x800     ? 2
                             : codePoint < 0x10000   ? 3
                             : codePoint < 0x200000  ? 4
                             : codePoint < 0x4000000 ? 5
                                                     : 6;
    uint32_t back = 0xDEADBEEF;
    // The order matters: the decoder runs only once the length is known to be right, so it reads
    // no bytes that the encoder did not write. It gets exactly that length and must not ask for
    // more.
    if (length != expectedLength || decoder->decodeChar(&back, bytes, length) != length || back != codePoint) {
      ADD_FAILURE() << "U+" << std::hex << codePoint;
      return false;
    }
    return true;
  };
  // Includes the surrogates D800..DFFF, which encodeChar and decodeChar both pass through in
  // UTF-8. The UTF-16 test below has to leave them out.
  for (uint32_t codePoint = 0; codePoint < 0x110000; ++codePoint) {
    if (!check(codePoint)) return;
  }
  // The values on both sides of the steps from four to five and from five to six bytes, then the
  // largest that UTF-8's six-byte form can hold.
  for (uint32_t codePoint : {0x1FFFFFu, 0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu}) check(codePoint);
}

TEST(CodecRoundTripTest, Utf16EveryBmpUnitAndEverySupplementaryCodePoint) {
  for (int32_t order : {kByteOrderLittleEndian, kByteOrderBigEndian}) {
    SCOPED_TRACE(order);
    RefPtr<TextEncoder> encoder = RefPtr<TextEncoder>::adopt(Utf16Encoder::create(order));
    RefPtr<TextDecoder> decoder = RefPtr<TextDecoder>::adopt(Utf16Decoder::create(order));
    for (uint32_t codePoint = 0; codePoint < 0x110000; ++codePoint) {
      uint8_t bytes[4];
      int32_t length = encoder->encodeChar(codePoint, bytes, 4);
      bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
      // Surrogate values have no UTF-16 form of their own and must be refused, as a reader would
      // take them for half of a pair.
      int32_t expectedLength = surrogate ? -1 : codePoint < 0x10000 ? 2 : 4;
      if (length != expectedLength) {
        ADD_FAILURE() << "U+" << std::hex << codePoint << " length " << length;
        return;
      }
      if (surrogate) continue;
      // Puts the first unit together by hand. A round trip alone would not notice an encoder and a
      // decoder that both used the wrong byte order.
      uint16_t first = order == kByteOrderBigEndian ? (bytes[0] << 8 | bytes[1]) : (bytes[1] << 8 | bytes[0]);
      // For U+1F600, 0xF600 >> 10 is 0x3D, so the first unit is 0xD83D. The second unit is checked
      // only through decoding.
      uint32_t expectedFirst = codePoint < 0x10000 ? codePoint : 0xD800 + ((codePoint - 0x10000) >> 10);
      uint32_t back = 0xDEADBEEF;
      if (first != expectedFirst || decoder->decodeChar(&back, bytes, length) != length || back != codePoint) {
        ADD_FAILURE() << "U+" << std::hex << codePoint;
        return;
      }
    }
  }
}

// Encoder transform.

TEST(EncoderTransformTest, PartialCodePointStaysAndCountsAreBytes) {
  RefPtr<IDataTransformer> encoder = encoderFor(kEncodingUtf8);
  // Six bytes in all: one whole code point and half of the next. Even with finish set, the encoder
  // leaves the last two unread and writes no replacement, unlike the decoders, which replace an
  // incomplete end.
  Bytes input = utf32Of({0xE9});
  input.push_back(0x41);
  input.push_back(0x00);
  TransformResult r = transformOnce(encoder.get(), input, 16, true);
  EXPECT_EQ(r.result, kResultOk);
  EXPECT_EQ(r.consumed, 4);
  EXPECT_EQ(r.produced, 2);
  EXPECT_EQ(r.output, (Bytes{0xC3, 0xA9}));
}

TEST(EncoderTransformTest, Cases) {
  // The consumed column counts bytes of UTF-32, four for each code point. A call that runs out of
  // room returns kResultFailed, yet its counts and output stay valid up to the last code point
  // that fitted. With five bytes for UTF-16, 0x41 takes two, and the pair for 0x1F600 needs four
  // where three are left, so 4 bytes are consumed and 2 written.
  static const struct {
    TextEncoding encoding;
    CodePoints input;
    uint32_t outputSize;
    tresult result;
    int32_t consumed;
    Bytes output;
  } cases[] = {
      {kEncodingAscii, {0x41, 0xE9, 0x42}, 16, kResultOk, 12, {'A', '?', 'B'}},
      {kEncodingLatin1, {0x41, 0xE9, 0x20AC}, 16, kResultOk, 12, {'A', 0xE9, '?'}},
      {kEncodingUtf8,
       {0x41, 0xE9, 0x20AC, 0x1F600},
       16,
       kResultOk,
       16,
       {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
      // Unencodable code points become U+FFFD.
      {kEncodingUtf8, {0x80000000, 0x41}, 16, kResultOk, 8, {0xEF, 0xBF, 0xBD, 0x41}},
      {kEncodingUtf16LE, {0xD83D, 0x41}, 16, kResultOk, 8, {0xFD, 0xFF, 0x41, 0x00}},
      {kEncodingUtf16BE, {0x110000}, 16, kResultOk, 4, {0xFF, 0xFD}},
      // An output without room for the next code point stops the call.
      {kEncodingUtf8, {0x41, 0xE9}, 2, kResultFailed, 4, {0x41}},
      {kEncodingUtf8, {0x41, 0x42}, 0, kResultFailed, 0, {}},
      {kEncodingAscii, {0x41, 0x42, 0x43}, 2, kResultFailed, 8, {'A', 'B'}},
      {kEncodingLatin1, {0x41}, 0, kResultFailed, 0, {}},
      {kEncodingUtf16BE, {0x41, 0x1F600}, 5, kResultFailed, 4, {0x00, 0x41}},
      {kEncodingUtf16LE, {}, 16, kResultOk, 0, {}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    RefPtr<IDataTransformer> encoder = encoderFor(c.encoding);
    TransformResult r = transformOnce(encoder.get(), utf32Of(c.input), c.outputSize, false);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(r.output, c.output);
  }
}

// The encoders' transform loops, which inline their own encoding, give
// exactly what encodeChar gives (U+FFFD where it refuses) for every code
// point and for the values beyond Unicode.
TEST(EncoderTransformTest, EveryCodePointMatchesEncodeChar) {
  CodePoints input;
  for (uint32_t codePoint = 0; codePoint < 0x110000; ++codePoint) input.push_back(codePoint);
  // UTF-8's encodeChar still has forms up to 0x7FFFFFFF and refuses 0x80000000, while UTF-16's
  // refuses from 0x110000 on, so the replacement is compared at a different limit for each.
  for (uint32_t codePoint : {0x110000u, 0x1FFFFFu, 0x200000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    input.push_back(codePoint);
  }
  Bytes utf32 = utf32Of(input);
  // Lambdas without captures convert to plain function pointers, and the casts give them all the
  // return type that the field needs.
  static const struct {
    TextEncoding encoding;
    TextEncoder* (*make)();
  } cases[] = {
      {kEncodingAscii, [] { return static_cast<TextEncoder*>(AsciiEncoder::create()); }},
      {kEncodingLatin1, [] { return static_cast<TextEncoder*>(Latin1Encoder::create()); }},
      {kEncodingUtf8, [] { return static_cast<TextEncoder*>(Utf8Encoder::create()); }},
      {kEncodingUtf16LE, [] { return static_cast<TextEncoder*>(Utf16Encoder::create(kByteOrderLittleEndian)); }},
      {kEncodingUtf16BE, [] { return static_cast<TextEncoder*>(Utf16Encoder::create(kByteOrderBigEndian)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    RefPtr<TextEncoder> reference = RefPtr<TextEncoder>::adopt(c.make());
    Bytes expected;
    for (uint32_t codePoint : input) {
      uint8_t bytes[8];
      int32_t n = reference->encodeChar(codePoint, bytes, 8);
      if (n < 0) n = reference->encodeChar(0xFFFD, bytes, 8);
      // Fatal, because the count becomes the end of the range copied below.
      ASSERT_GT(n, 0);
      expected.insert(expected.end(), bytes, bytes + n);
    }
    RefPtr<IDataTransformer> encoder = encoderFor(c.encoding);
    // The output gets exactly the expected size, so the transform must finish without any spare
    // room. A loop that wanted slack for its longest form near the end would return kResultFailed
    // here.
    TransformResult r = transformOnce(encoder.get(), utf32, static_cast<uint32_t>(expected.size()), false);
    EXPECT_EQ(r.result, kResultOk);
    EXPECT_EQ(r.consumed, static_cast<int32_t>(utf32.size()));
    // Compared as a whole and reported by size only, since each side holds more than a million
    // bytes.
    EXPECT_TRUE(r.output == expected) << "sizes " << r.output.size() << " and " << expected.size();
  }
}

// The UTF-8 and UTF-16 encoders applied straight to UTF-16 (the text
// streamer's direct path) make encodeChar's bytes of each code point.
TEST(DirectEncodingTest, CodePointsAndUnitRunsAsEncodeCharMakesThem) {
  static const struct {
    TextEncoding encoding;
    DirectEncoding direct;
    TextEncoder* (*make)();
  } cases[] = {
      {kEncodingUtf8, DirectEncoding::kUtf8, [] { return static_cast<TextEncoder*>(Utf8Encoder::create()); }},
      {kEncodingUtf16LE, DirectEncoding::kUtf16LE,
       [] { return static_cast<TextEncoder*>(Utf16Encoder::create(kByteOrderLittleEndian)); }},
      {kEncodingUtf16BE, DirectEncoding::kUtf16BE,
       [] { return static_cast<TextEncoder*>(Utf16Encoder::create(kByteOrderBigEndian)); }},
  };
  // Every BMP unit but the surrogates, in order, then ASCII-rich text with
  // a surrogate now and then, so that the runs start and stop at every
  // offset of the wide steps.
  std::u16string units;
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    if (unit < 0xD800 || unit > 0xDFFF) units += static_cast<char16_t>(unit);
  }
  const size_t plainEnd = units.size();
  std::mt19937 random(23);
  for (int i = 0; i < 4000; ++i) {
    uint32_t pick = random() % 100;
    if (pick < 80) {
      units += static_cast<char16_t>(0x20 + random() % 0x5F);
    } else if (pick < 86) {
      units += static_cast<char16_t>(0x80 + random() % 0x780);
    } else if (pick < 92) {
      units += static_cast<char16_t>(0xE000 + random() % 0x2000);
    } else {
      units += static_cast<char16_t>(0xD800 + random() % 0x800);
    }
  }
  for (int i = 0; i < 300; ++i) units += static_cast<char16_t>(0x20 + random() % 0x5F);  // ASCII alone
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    DirectEncoding direct = DirectEncoding::kUtf8;
    ASSERT_TRUE(directEncodingOf(c.encoding, &direct));
    EXPECT_EQ(direct, c.direct);
    RefPtr<TextEncoder> reference = RefPtr<TextEncoder>::adopt(c.make());
    auto expectedOf = [&](uint32_t codePoint) {
      uint8_t bytes[8];
      int32_t n = reference->encodeChar(codePoint, bytes, 8);
      if (n < 0) n = reference->encodeChar(0xFFFD, bytes, 8);
      return Bytes(bytes, bytes + n);
    };
    for (uint32_t codePoint = 0; codePoint < 0x110000; ++codePoint) {
      uint8_t bytes[8];
      std::memset(bytes, 0xCC, sizeof bytes);
      int32_t n = encodeCodePoint(c.direct, codePoint, bytes);
      ASSERT_TRUE(n >= 1 && n <= 4 && Bytes(bytes, bytes + n) == expectedOf(codePoint)) << std::hex << codePoint;
      ASSERT_EQ(bytes[n], 0xCC) << std::hex << codePoint;
    }
    // Windows of the text from every start in a stretch, of lengths that
    // end inside and past the wide steps; the whole plain part at once.
    struct Window {
      size_t start, count;
    };
    std::vector<Window> windows = {{0, plainEnd}};
    for (size_t start = plainEnd - 40; start < units.size(); start += 1 + random() % 7) {
      windows.push_back({start, 1 + random() % 70});
    }
    for (const Window& w : windows) {
      size_t count = std::min(w.count, units.size() - w.start);
      Bytes expected;
      size_t stop = w.start;
      for (; stop < w.start + count; ++stop) {
        uint32_t unit = units[stop];
        if (unit >= 0xD800 && unit <= 0xDFFF) break;
        Bytes one = expectedOf(unit);
        expected.insert(expected.end(), one.begin(), one.end());
      }
      Bytes output(3 * count + 16, 0xCC);
      int32_t size = 5;  // added to
      int32_t taken = encodeUnitsBeforeSurrogate(c.direct, units.data() + w.start, static_cast<int32_t>(count),
                                                 output.data(), &size);
      ASSERT_EQ(taken, static_cast<int32_t>(stop - w.start)) << w.start << "+" << count;
      ASSERT_EQ(size, 5 + static_cast<int32_t>(expected.size())) << w.start << "+" << count;
      ASSERT_TRUE(Bytes(output.begin(), output.begin() + (size - 5)) == expected) << w.start << "+" << count;
      ASSERT_EQ(output[static_cast<size_t>(size - 5)], 0xCC) << "wrote past its bytes";
    }
  }
  DirectEncoding untouched = DirectEncoding::kUtf16BE;
  for (TextEncoding other : {kEncodingAscii, kEncodingLatin1, kEncodingAnsi, kEncodingSystem, kEncodingUnknown}) {
    EXPECT_FALSE(directEncodingOf(other, &untouched));
    EXPECT_EQ(untouched, DirectEncoding::kUtf16BE);
  }
}

// Decoder transform: malformed input becomes U+FFFD for its maximal
// malformed subpart and decoding goes on.

// The UTF-8 transform replaces what it cannot read exactly as ICU does
// (Unicode's maximal subparts), on random byte strings made mostly of the
// bytes where the grammar's boundaries lie.
TEST(DecoderTransformTest, Utf8ReplacementAgreesWithIcu) {
  // The neighbours 8F/90 and 9F/A0 are here because the range of the second byte changes there:
  // after F0 it starts at 90 and after F4 it ends at 8F, after E0 it starts at A0 and after ED it
  // ends at 9F.
  static const uint8_t kBytes[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1,
                                   0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF};
  // The fixed seed gives the same inputs in every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 200000; ++round) {
    Bytes input(1 + random() % 7);
    for (uint8_t& byte : input) byte = kBytes[random() % sizeof kBytes];
    CodePoints ours = decodeAll(kEncodingUtf8, input);
    std::u16string units;
    for (uint32_t c : ours) {
      if (c >= 0x10000) {
        // Splits into a surrogate pair without subtracting 0x10000 first: 0xD7C0 is 0xD800 less
        // 0x40, the share of 0x10000 in the upper bits. For 0x1F600, 0xD7C0 + 0x7D is 0xD83D and
        // 0xDC00 | 0x200 is 0xDE00.
        units += static_cast<char16_t>(0xD7C0 + (c >> 10));
        units += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
      } else {
        units += static_cast<char16_t>(c);
      }
    }
    // Seven bytes of input give at most seven units, so ICU cannot run out of space.
    UChar icu[64];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(icu, 64, &length, reinterpret_cast<const char*>(input.data()),
                         static_cast<int32_t>(input.size()), 0xFFFD, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    if (units != std::u16string(reinterpret_cast<const char16_t*>(icu), static_cast<size_t>(length))) {
      std::string hex;
      // The cast to int makes each byte print as a decimal number instead of a character.
      for (uint8_t byte : input) hex += testing::PrintToString(static_cast<int>(byte)) + " ";
      FAIL() << "bytes " << hex;
    }
  }
}

TEST(DecoderTransformTest, MalformedSequencesBecomeReplacementAndDecodingGoesOn) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x80B"
  // would be one escape. Inputs with zero bytes give their length, as std::string would otherwise
  // stop at the first. In E1 80 41, the first two bytes are a proper start and become one U+FFFD,
  // and 41 is then read afresh. In D8 3D D8 3D DE 00 only the first unit is replaced, since the
  // second still finds its partner.
  static const struct {
    TextEncoding encoding;
    std::string input;
    bool finish;
    int32_t consumed;
    CodePoints output;
  } cases[] = {
      {kEncodingUtf8,
       "A\xC0\x80"
       "B",
       true,
       4,
       {0x41, 0xFFFD, 0xFFFD, 0x42}},
      {kEncodingUtf8, "\xE0\x9F\xBF", true, 3, {0xFFFD, 0xFFFD, 0xFFFD}},
      // Unicode's maximal subparts, as ICU and Python count them: a
      // surrogate's bytes are three faults, a value above U+10FFFF or a
      // 5-byte form one per byte.
      {kEncodingUtf8, "\xED\xA0\x80", true, 3, {0xFFFD, 0xFFFD, 0xFFFD}},
      {kEncodingUtf8, "\xED\x9F\xBF\xEE\x80\x80", true, 6, {0xD7FF, 0xE000}},
      {kEncodingUtf8, "\xF4\x90\x80\x80", true, 4, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {kEncodingUtf8, "\xF4\x8F\xBF\xBF", true, 4, {0x10FFFF}},
      {kEncodingUtf8,
       "\xF5\x80"
       "A",
       true,
       3,
       {0xFFFD, 0xFFFD, 0x41}},
      {kEncodingUtf8, "\xF8\x88\x80\x80\x80", true, 5, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {kEncodingUtf8,
       "\xE1\x80"
       "A",
       true,
       3,
       {0xFFFD, 0x41}},
      {kEncodingUtf8,
       "\xE2\x82"
       "A",
       false,
       3,
       {0xFFFD, 0x41}},
      {kEncodingUtf8,
       "\xF0\x9F\x98"
       "A",
       false,
       4,
       {0xFFFD, 0x41}},
      {kEncodingUtf8, "\xF0\x9F\x98\x80\xFE\xFF", false, 6, {0x1F600, 0xFFFD, 0xFFFD}},
      {kEncodingUtf8,
       "\x80\xBF"
       "x",
       false,
       3,
       {0xFFFD, 0xFFFD, 0x78}},
      // A proper start at the end waits for more input, or is replaced once
      // no more will come.
      {kEncodingUtf8, "A\xE2\x82", false, 1, {0x41}},
      {kEncodingUtf8, "A\xE2\x82", true, 3, {0x41, 0xFFFD}},
      {kEncodingUtf8, "\xF4\x8F\xBF", false, 0, {}},
      {kEncodingUtf8, "\xFD\xBF\xBF\xBF\xBF", false, 5, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {kEncodingUtf16LE,
       std::string("\x00\xDC"
                   "A\x00",
                   4),
       true,
       4,
       {0xFFFD, 0x41}},
      {kEncodingUtf16BE,
       std::string("\xD8\x3D\x00"
                   "A",
                   4),
       true,
       4,
       {0xFFFD, 0x41}},
      {kEncodingUtf16BE, std::string("\xD8\x3D\xD8\x3D\xDE\x00", 6), true, 6, {0xFFFD, 0x1F600}},
      {kEncodingUtf16BE,
       std::string("\x00"
                   "A\xD8\x3D",
                   4),
       false,
       2,
       {0x41}},
      {kEncodingUtf16BE,
       std::string("\x00"
                   "A\xD8\x3D",
                   4),
       true,
       4,
       {0x41, 0xFFFD}},
      {kEncodingUtf16LE,
       std::string("A\x00"
                   "B",
                   3),
       false,
       2,
       {0x41}},
      {kEncodingUtf16LE,
       std::string("A\x00"
                   "B",
                   3),
       true,
       3,
       {0x41, 0xFFFD}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    RefPtr<IDataTransformer> decoder = decoderFor(c.encoding);
    // 64 bytes hold 16 code points, more than any row produces, so running out of room plays no
    // part here.
    TransformResult r = transformOnce(decoder.get(), bytesOf(c.input), 64, c.finish);
    EXPECT_EQ(r.result, kResultOk);
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(codePointsOf(r.output.data(), r.output.size()), c.output);
  }
}

TEST(DecoderTransformTest, StopsWhenOutputHasNoRoomForACodePoint) {
  for (TextEncoding encoding : {kEncodingUtf8, kEncodingLatin1, kEncodingUtf16LE}) {
    SCOPED_TRACE(encoding);
    RefPtr<IDataTransformer> decoder = decoderFor(encoding);
    // In UTF-16LE this is A, B, C; in the one-byte reading it is A, NUL, B and so on. The first
    // code point is A either way.
    Bytes input = bytesOf(std::string("A\0B\0C\0", 6));
    TransformResult r = transformOnce(decoder.get(), input, 7, true);
    // Seven bytes hold one code point of four, and the remaining three are too few for another. A
    // decoder reports this stop as kResultOk, where an encoder returns kResultFailed, so a caller
    // must look at the consumed count to see that input is left.
    EXPECT_EQ(r.result, kResultOk);
    EXPECT_EQ(r.produced, 4);
    EXPECT_EQ(r.consumed, encoding == kEncodingUtf16LE ? 2 : 1);
    // No room even for the first code point: nothing is consumed, although finish is set.
    r = transformOnce(decoder.get(), input, 3, true);
    EXPECT_EQ(r.produced, 0);
    EXPECT_EQ(r.consumed, 0);
  }
}

// Feeding the input in two pieces, split at every point, gives the same
// code points as one piece: the decoders keep an incomplete sequence for the
// next call instead of losing or replacing it.
TEST(DecoderTransformTest, SplitInputDecodesAsWhole) {
  // Besides valid text, the second sample has a cut-off C3, an overlong form and a five-byte form,
  // and the third a low surrogate on its own, so the splits also fall inside and beside malformed
  // input.
  static const struct {
    TextEncoding encoding;
    std::string text;
  } cases[] = {
      {kEncodingUtf8, "plain ASCII text, long enough for the wide path \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 end"},
      {kEncodingUtf8, "\xF0\x9F\x98\x80\xC3\xE2\x82\xAC\xE0\x9F\xBF\xF8\x88\x80\x80\x80z"},
      {kEncodingUtf16BE, std::string("\x00"
                                     "a\xD8\x3D\xDE\x00\x00\xE9\xDC\x00\x00"
                                     "b",
                                     12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Bytes input = bytesOf(c.text);
    CodePoints whole = decodeAll(c.encoding, input);
    // Includes both ends, where the first or the second piece is empty.
    for (size_t split = 0; split <= input.size(); ++split) {
      RefPtr<IDataTransformer> decoder = decoderFor(c.encoding);
      Bytes first(input.begin(), input.begin() + split);
      TransformResult r1 = transformOnce(decoder.get(), first, 1024, false);
      // Starts at what was consumed, not at the split: the caller has to present the unread bytes
      // again. With F0 9F 98 80 split after two bytes, the first call consumes nothing and the
      // second gets all four.
      Bytes rest(input.begin() + r1.consumed, input.end());
      TransformResult r2 = transformOnce(decoder.get(), rest, 1024, true);
      CodePoints joined = codePointsOf(r1.output.data(), r1.output.size());
      CodePoints second = codePointsOf(r2.output.data(), r2.output.size());
      joined.insert(joined.end(), second.begin(), second.end());
      EXPECT_EQ(joined, whole) << "split at " << split;
      EXPECT_EQ(r2.consumed, static_cast<int32_t>(rest.size()));
    }
  }
}

// The wide ASCII path of the UTF-8 decoder, at every alignment and length
// around its 8-byte step, against the one-byte decodeChar.
TEST(DecoderTransformTest, Utf8WidePathMatchesDecodeChar) {
  RefPtr<TextDecoder> reference = RefPtr<TextDecoder>::adopt(Utf8Decoder::create());
  // The ASCII runs are 16, 10 and 17 bytes long, each ended by something that the wide path must
  // hand over: a two-byte form, a three-byte form and a stray continuation byte.
  std::string text =
      "0123456789abcdef\xC3\xA9"
      "0123456789\xE2\x82\xAC"
      "abcdefghijklmnopq\x80xyz";
  // Every start lies in the first run and cuts it to between 16 and 5 bytes, so it is tried above,
  // at and below one step, and no multi-byte form is cut open.
  for (size_t start = 0; start < 12; ++start) {
    Bytes input = bytesOf(text.substr(start));
    CodePoints expected;
    for (size_t at = 0; at < input.size();) {
      uint32_t codePoint = 0;
      int32_t n = reference->decodeChar(&codePoint, input.data() + at, static_cast<int32_t>(input.size() - at));
      // Stepping a single byte matches the transform only because the text's one fault, the stray
      // 80, is one byte long. A cut-off longer form added to the text would give one U+FFFD per
      // byte here but a single one for its whole start in the transform.
      if (n <= 0) {
        codePoint = 0xFFFD;
        n = 1;
      }
      expected.push_back(codePoint);
      at += n;
    }
    EXPECT_EQ(decodeAll(kEncodingUtf8, input), expected) << "from " << start;
  }
}

}  // namespace
}  // namespace ryx
