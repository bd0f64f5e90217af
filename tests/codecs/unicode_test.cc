// The Unicode core (codecs/unicode.h): each step under each grammar on the
// edges of UTF-8 and UTF-16, the codecs' one-character calls that are built
// on it, and the fast paths of codecs/utf8.h, which must take what the
// steps take, the same way, wherever a sequence falls against their wide
// strides and the buffer's end.
#include "codecs/unicode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codecs/text_decoder.h"
#include "codecs/text_encoder.h"
#include "codecs/utf8.h"
#include "core/ref_ptr.h"

namespace ryx {
namespace {

using unicode::Grammar;
using unicode::Result;

constexpr Result kOk = Result::kOk;
constexpr Result kShort = Result::kSourceExhausted;
constexpr Result kBad = Result::kIllegal;

struct Expected {
  Result result;
  int32_t length;
  uint32_t codePoint;  // for kOk
};

std::string hexOf(const std::string& bytes) {
  std::string text;
  char piece[4];
  for (unsigned char c : bytes) {
    snprintf(piece, sizeof piece, "%02X ", c);
    text += piece;
  }
  return text;
}

template <Grammar grammar>
void expectUtf8Step(const std::string& bytes, Expected expected) {
  uint32_t codePoint = 0xDEADBEEF;
  unicode::Step step = unicode::decodeUtf8<grammar>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                    static_cast<uint32_t>(bytes.size()), &codePoint);
  EXPECT_EQ(step.result, expected.result);
  EXPECT_EQ(step.length, expected.length);
  EXPECT_EQ(codePoint, expected.result == kOk ? expected.codePoint : 0xDEADBEEF) << "written only when read";
}

// UTF-8: each sequence alone in its buffer (so a proper start ends at the
// buffer's end), strict and lenient.
TEST(UnicodeStepTest, Utf8Edges) {
  static const struct {
    const char* bytes;
    Expected strict;
    Expected lenient;
  } cases[] = {
      {"\x41", {kOk, 1, 0x41}, {kOk, 1, 0x41}},
      {"\x7F", {kOk, 1, 0x7F}, {kOk, 1, 0x7F}},
      {"\xC2\x80", {kOk, 2, 0x80}, {kOk, 2, 0x80}},
      {"\xDF\xBF", {kOk, 2, 0x7FF}, {kOk, 2, 0x7FF}},
      {"\xE0\xA0\x80", {kOk, 3, 0x800}, {kOk, 3, 0x800}},
      {"\xED\x9F\xBF", {kOk, 3, 0xD7FF}, {kOk, 3, 0xD7FF}},
      {"\xEE\x80\x80", {kOk, 3, 0xE000}, {kOk, 3, 0xE000}},
      {"\xEF\xBF\xBF", {kOk, 3, 0xFFFF}, {kOk, 3, 0xFFFF}},
      {"\xF0\x90\x80\x80", {kOk, 4, 0x10000}, {kOk, 4, 0x10000}},
      {"\xF4\x8F\xBF\xBF", {kOk, 4, 0x10FFFF}, {kOk, 4, 0x10FFFF}},
      // Overlong forms: refused by both, one byte at a time.
      {"\xC0\x80", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xC1\xBF", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xE0\x80\x80", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xE0\x9F\xBF", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xF0\x8F\xBF\xBF", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xF8\x87\xBF\xBF\xBF", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xFC\x83\xBF\xBF\xBF\xBF", {kBad, 1, 0}, {kBad, 1, 0}},
      // Surrogates encoded in UTF-8: three subparts strict, values lenient.
      {"\xED\xA0\x80", {kBad, 1, 0}, {kOk, 3, 0xD800}},
      {"\xED\xBF\xBF", {kBad, 1, 0}, {kOk, 3, 0xDFFF}},
      // Beyond U+10FFFF and the long forms.
      {"\xF4\x90\x80\x80", {kBad, 1, 0}, {kOk, 4, 0x110000}},
      {"\xF5\x80\x80\x80", {kBad, 1, 0}, {kOk, 4, 0x140000}},
      {"\xF7\xBF\xBF\xBF", {kBad, 1, 0}, {kOk, 4, 0x1FFFFF}},
      {"\xF8\x88\x80\x80\x80", {kBad, 1, 0}, {kOk, 5, 0x200000}},
      {"\xFB\xBF\xBF\xBF\xBF", {kBad, 1, 0}, {kOk, 5, 0x3FFFFFF}},
      {"\xFC\x84\x80\x80\x80\x80", {kBad, 1, 0}, {kOk, 6, 0x4000000}},
      {"\xFD\xBF\xBF\xBF\xBF\xBF", {kBad, 1, 0}, {kOk, 6, 0x7FFFFFFF}},
      {"\xFE", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xFF", {kBad, 1, 0}, {kBad, 1, 0}},
      // Stray continuation bytes.
      {"\x80", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xBF\x80", {kBad, 1, 0}, {kBad, 1, 0}},
      // Truncated at the buffer's end: a proper start, unless the grammar
      // already refuses what is there.
      {"\xC2", {kShort, 0, 0}, {kShort, 0, 0}},
      {"\xE0", {kShort, 0, 0}, {kShort, 0, 0}},
      {"\xE2\x82", {kShort, 0, 0}, {kShort, 0, 0}},
      {"\xED", {kShort, 0, 0}, {kShort, 0, 0}},
      {"\xED\xA0", {kBad, 1, 0}, {kShort, 0, 0}},
      {"\xF0\x9F\x98", {kShort, 0, 0}, {kShort, 0, 0}},
      {"\xF4\x90", {kBad, 1, 0}, {kShort, 0, 0}},
      {"\xF8\x88\x80\x80", {kBad, 1, 0}, {kShort, 0, 0}},
      {"\xFC\x84\x80\x80\x80", {kBad, 1, 0}, {kShort, 0, 0}},
      // A sequence cut short by a byte that cannot continue it: the
      // maximal subpart before that byte.
      {"\xC2\x41", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xE2\x82\x41", {kBad, 2, 0}, {kBad, 2, 0}},
      {"\xE2\xC2\x80", {kBad, 1, 0}, {kBad, 1, 0}},
      {"\xF0\x9F\x41", {kBad, 2, 0}, {kBad, 2, 0}},
      {"\xF0\x9F\x98\x41", {kBad, 3, 0}, {kBad, 3, 0}},
      {"\xFC\x84\x80\x80\x80\x41", {kBad, 1, 0}, {kBad, 5, 0}},
  };
  RefPtr<TextDecoder> decoder = RefPtr<TextDecoder>::adopt(Utf8Decoder::create());
  ASSERT_TRUE(decoder);
  for (const auto& c : cases) {
    const std::string bytes(c.bytes);
    const int32_t size = static_cast<int32_t>(bytes.size());
    SCOPED_TRACE(hexOf(bytes));
    {
      SCOPED_TRACE("strict");
      expectUtf8Step<Grammar::kStrict>(bytes, c.strict);
    }
    {
      SCOPED_TRACE("lenient");
      expectUtf8Step<Grammar::kLenient>(bytes, c.lenient);
    }
    // The strict grammar's helpers: the valid prefix, the subpart one
    // U+FFFD replaces (a proper start at the end as a whole) and the
    // checking decoder.
    EXPECT_EQ(utf8::validPrefix(bytes.data(), size), c.strict.result == kOk ? size : 0);
    if (c.strict.result != kOk) {
      EXPECT_EQ(utf8::illFormedSubpart(bytes.data(), size), c.strict.result == kBad ? c.strict.length : size);
    }
    char16_t units[8] = {};
    int32_t count = utf8::decodeToUtf16(bytes.data(), size, units);
    if (c.strict.result != kOk) {
      EXPECT_EQ(count, -1);
    } else if (c.strict.codePoint > 0xFFFF) {
      ASSERT_EQ(count, 2);
      EXPECT_EQ(utf16::combineSurrogates(units[0], units[1]), c.strict.codePoint);
    } else {
      ASSERT_EQ(count, 1);
      EXPECT_EQ(units[0], c.strict.codePoint);
    }
    // The decoder's decodeChar, the lenient grammar over whole sequences:
    // fewer bytes than the lead asks for need more, whatever they hold.
    uint32_t codePoint = 0xDEADBEEF;
    int32_t leadLength = unicode::utf8Lead<Grammar::kLenient>(static_cast<uint8_t>(bytes[0])).length;
    int32_t expected = c.lenient.result == kOk ? c.lenient.length : leadLength > size ? 0 : -1;
    EXPECT_EQ(decoder->decodeChar(&codePoint, reinterpret_cast<const uint8_t*>(bytes.data()), size), expected);
    if (expected > 0) {
      EXPECT_EQ(codePoint, c.lenient.codePoint);
    }
  }
}

// UTF-16: lone surrogates, pairs and the edges of the planes, as units and
// through the UTF-16 decoder's bytes in both orders.
TEST(UnicodeStepTest, Utf16Edges) {
  static const struct {
    std::vector<uint32_t> units;
    Expected strict;
    Expected lenient;
  } cases[] = {
      {{0x41}, {kOk, 1, 0x41}, {kOk, 1, 0x41}},
      {{0xD7FF, 0x41}, {kOk, 1, 0xD7FF}, {kOk, 1, 0xD7FF}},
      {{0xE000}, {kOk, 1, 0xE000}, {kOk, 1, 0xE000}},
      {{0xFFFF}, {kOk, 1, 0xFFFF}, {kOk, 1, 0xFFFF}},
      {{0xD800, 0xDC00}, {kOk, 2, 0x10000}, {kOk, 2, 0x10000}},
      {{0xDBFF, 0xDFFF}, {kOk, 2, 0x10FFFF}, {kOk, 2, 0x10FFFF}},
      {{0xD800}, {kShort, 0, 0}, {kShort, 0, 0}},
      {{0xDBFF}, {kShort, 0, 0}, {kShort, 0, 0}},
      {{0xDC00}, {kBad, 1, 0}, {kOk, 1, 0xDC00}},
      {{0xDFFF, 0xDC00}, {kBad, 1, 0}, {kOk, 1, 0xDFFF}},
      {{0xD800, 0x41}, {kBad, 1, 0}, {kOk, 1, 0xD800}},
      {{0xDBFF, 0xD800}, {kBad, 1, 0}, {kOk, 1, 0xDBFF}},
      {{0xD800, 0xE000}, {kBad, 1, 0}, {kOk, 1, 0xD800}},
  };
  RefPtr<TextDecoder> bigEndian = RefPtr<TextDecoder>::adopt(Utf16Decoder::create(kByteOrderBigEndian));
  RefPtr<TextDecoder> littleEndian = RefPtr<TextDecoder>::adopt(Utf16Decoder::create(kByteOrderLittleEndian));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.units));
    auto unitAt = [&](uint32_t i) { return c.units[i]; };
    const uint32_t count = static_cast<uint32_t>(c.units.size());
    const Expected* expected[] = {&c.strict, &c.lenient};
    for (int g = 0; g < 2; ++g) {
      SCOPED_TRACE(g == 0 ? "strict" : "lenient");
      uint32_t codePoint = 0xDEADBEEF;
      unicode::Step step = g == 0 ? unicode::decodeUtf16<Grammar::kStrict>(unitAt, count, &codePoint)
                                  : unicode::decodeUtf16<Grammar::kLenient>(unitAt, count, &codePoint);
      EXPECT_EQ(step.result, expected[g]->result);
      EXPECT_EQ(step.length, expected[g]->length);
      EXPECT_EQ(codePoint, expected[g]->result == kOk ? expected[g]->codePoint : 0xDEADBEEF);
    }
    // decodeChar of the UTF-16 decoder reads strictly, in bytes.
    for (TextDecoder* decoder : {bigEndian.get(), littleEndian.get()}) {
      bool big = decoder == bigEndian.get();
      std::vector<uint8_t> bytes;
      for (uint32_t unit : c.units) {
        bytes.push_back(static_cast<uint8_t>(big ? unit >> 8 : unit));
        bytes.push_back(static_cast<uint8_t>(big ? unit : unit >> 8));
      }
      uint32_t codePoint = 0;
      int32_t want = c.strict.result == kOk ? 2 * c.strict.length : c.strict.result == kShort ? 0 : -1;
      EXPECT_EQ(decoder->decodeChar(&codePoint, bytes.data(), static_cast<int32_t>(bytes.size())), want);
      if (want > 0) {
        EXPECT_EQ(codePoint, c.strict.codePoint);
      }
    }
    // fromUtf16 reads strictly and writes U+FFFD for what it refuses, a
    // high surrogate at the end too.
    std::u16string units(c.units.begin(), c.units.end());
    char bytes[16];
    int32_t written = utf8::fromUtf16(units.data(), static_cast<int32_t>(units.size()), bytes);
    char first[4];
    int32_t firstLength = utf8::encode(c.strict.result == kOk ? c.strict.codePoint : 0xFFFD, first);
    ASSERT_GE(written, firstLength);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(firstLength)),
              std::string(first, static_cast<size_t>(firstLength)));
  }
}

// Writing: the edges of each form; what a grammar refuses is refused before
// the room is looked at, and a character that does not fit writes nothing.
TEST(UnicodeStepTest, EncodeEdges) {
  static const struct {
    uint32_t codePoint;
    const char* strict;           // UTF-8, null: refused
    const char* lenient;          // UTF-8, null: refused
    std::vector<uint32_t> utf16;  // strict; empty: refused
  } cases[] = {
      {0x00, "", "", {0x00}},  // the empty literal stands for the one zero byte
      {0x7F, "\x7F", "\x7F", {0x7F}},
      {0x80, "\xC2\x80", "\xC2\x80", {0x80}},
      {0x7FF, "\xDF\xBF", "\xDF\xBF", {0x7FF}},
      {0x800, "\xE0\xA0\x80", "\xE0\xA0\x80", {0x800}},
      {0xD7FF, "\xED\x9F\xBF", "\xED\x9F\xBF", {0xD7FF}},
      {0xD800, nullptr, "\xED\xA0\x80", {}},
      {0xDBFF, nullptr, "\xED\xAF\xBF", {}},
      {0xDC00, nullptr, "\xED\xB0\x80", {}},
      {0xDFFF, nullptr, "\xED\xBF\xBF", {}},
      {0xE000, "\xEE\x80\x80", "\xEE\x80\x80", {0xE000}},
      {0xFFFD, "\xEF\xBF\xBD", "\xEF\xBF\xBD", {0xFFFD}},
      {0xFFFF, "\xEF\xBF\xBF", "\xEF\xBF\xBF", {0xFFFF}},
      {0x10000, "\xF0\x90\x80\x80", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
      {0x10FFFF, "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {0x110000, nullptr, "\xF4\x90\x80\x80", {}},
      {0x1FFFFF, nullptr, "\xF7\xBF\xBF\xBF", {}},
      {0x200000, nullptr, "\xF8\x88\x80\x80\x80", {}},
      {0x3FFFFFF, nullptr, "\xFB\xBF\xBF\xBF\xBF", {}},
      {0x4000000, nullptr, "\xFC\x84\x80\x80\x80\x80", {}},
      {0x7FFFFFFF, nullptr, "\xFD\xBF\xBF\xBF\xBF\xBF", {}},
      {0x80000000, nullptr, nullptr, {}},
      {0xFFFFFFFF, nullptr, nullptr, {}},
  };
  RefPtr<TextEncoder> utf8Encoder = RefPtr<TextEncoder>::adopt(Utf8Encoder::create());
  RefPtr<TextEncoder> utf16Encoder = RefPtr<TextEncoder>::adopt(Utf16Encoder::create(kByteOrderBigEndian));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << c.codePoint);
    auto bytesOf = [&](const char* text) { return c.codePoint == 0 ? std::string(1, '\0') : std::string(text); };
    const char* forms[] = {c.strict, c.lenient};
    for (int g = 0; g < 2; ++g) {
      SCOPED_TRACE(g == 0 ? "strict" : "lenient");
      auto encode = [&](uint8_t* out, uint32_t space) {
        return g == 0 ? unicode::encodeUtf8<Grammar::kStrict>(c.codePoint, out, space)
                      : unicode::encodeUtf8<Grammar::kLenient>(c.codePoint, out, space);
      };
      uint8_t out[8];
      memset(out, 0xCC, sizeof out);
      if (!forms[g]) {
        EXPECT_EQ(encode(out, 0).result, kBad);
        EXPECT_EQ(encode(out, 8).result, kBad);
        EXPECT_EQ(out[0], 0xCC);
        continue;
      }
      std::string expected = bytesOf(forms[g]);
      const uint32_t length = static_cast<uint32_t>(expected.size());
      unicode::Step tooSmall = encode(out, length - 1);
      EXPECT_EQ(tooSmall.result, Result::kTargetExhausted);
      EXPECT_EQ(tooSmall.length, 0);
      EXPECT_EQ(out[0], 0xCC);
      unicode::Step step = encode(out, length);
      ASSERT_EQ(step.result, kOk);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(step.length)), expected);
      EXPECT_EQ(out[length], 0xCC);
    }
    // The codec's encodeChar writes the lenient form, -1 where it refuses;
    // utf8::encode the same up to U+10FFFF.
    uint8_t out[8];
    int32_t n = utf8Encoder->encodeChar(c.codePoint, out, 8);
    EXPECT_EQ(n < 0 ? std::string("refused") : std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)),
              c.lenient ? bytesOf(c.lenient) : std::string("refused"));
    if (c.codePoint <= 0x10FFFF) {
      char encoded[4];
      EXPECT_EQ(std::string(encoded, static_cast<size_t>(utf8::encode(c.codePoint, encoded))), bytesOf(c.lenient));
    }
    // UTF-16: the strict step, its lenient form (a surrogate value is its
    // own unit) and the codec's encodeChar in big-endian bytes.
    uint32_t units[2] = {0xCCCC, 0xCCCC};
    auto put = [&](uint32_t i, uint32_t unit) { units[i] = unit; };
    unicode::Step step = unicode::encodeUtf16<Grammar::kStrict>(c.codePoint, 2, put);
    if (c.utf16.empty()) {
      EXPECT_EQ(step.result, kBad);
      EXPECT_EQ(utf16Encoder->encodeChar(c.codePoint, out, 8), -1);
      bool surrogate = c.codePoint >= 0xD800 && c.codePoint <= 0xDFFF;
      step = unicode::encodeUtf16<Grammar::kLenient>(c.codePoint, 2, put);
      EXPECT_EQ(step.result, surrogate ? kOk : kBad);
      if (surrogate) {
        EXPECT_EQ(units[0], c.codePoint);
      }
      continue;
    }
    ASSERT_EQ(step.result, kOk);
    ASSERT_EQ(step.length, static_cast<int32_t>(c.utf16.size()));
    EXPECT_EQ(std::vector<uint32_t>(units, units + step.length), c.utf16);
    EXPECT_EQ(
        unicode::encodeUtf16<Grammar::kStrict>(c.codePoint, static_cast<uint32_t>(c.utf16.size() - 1), put).result,
        Result::kTargetExhausted);
    ASSERT_EQ(utf16Encoder->encodeChar(c.codePoint, out, 8), 2 * step.length);
    for (int32_t i = 0; i < step.length; ++i) EXPECT_EQ(out[2 * i] << 8 | out[2 * i + 1], c.utf16[i]);
  }
}

// The fast paths, against loops of steps alone.

// Byte strings rich in the edges of UTF-8 (every lead, continuation bytes,
// overlong, surrogate and truncated forms) between runs of ASCII of every
// length around the 8- and 16-byte strides, so that sequences fall on and
// across stride boundaries and at the buffer's end.
std::string edgeBytes(std::mt19937& random) {
  static const char* const kPieces[] = {"\xC2\x80",
                                        "\xDF\xBF",
                                        "\xE0\xA0\x80",
                                        "\xE4\xB8\xAD",
                                        "\xED\x9F\xBF",
                                        "\xED\xA0\x80",
                                        "\xEF\xBF\xBF",
                                        "\xF0\x90\x80\x80",
                                        "\xF4\x8F\xBF\xBF",
                                        "\xF4\x90\x80\x80",
                                        "\xC0\x80",
                                        "\xE0\x80\x80",
                                        "\x80",
                                        "\xBF",
                                        "\xFE",
                                        "\xFF",
                                        "\xC2",
                                        "\xE2\x82",
                                        "\xF0\x9F\x98",
                                        "\xE2\x82\x41",
                                        "\xF8\x88\x80\x80\x80"};
  std::string bytes;
  for (int pieces = static_cast<int>(random() % 4); pieces >= 0; --pieces) {
    bytes.append(random() % 40, 'a');
    bytes += kPieces[random() % std::size(kPieces)];
    if (random() % 3 == 0) bytes += "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD";  // a run of three-byte characters
  }
  bytes.append(random() % 20, 'b');
  if (random() % 2) bytes.resize(random() % (bytes.size() + 1));  // cut anywhere, inside a sequence too
  return bytes;
}

struct StepDecoded {
  int32_t validPrefix = -1;  // bytes before the first non-kOk step
  std::u16string units;      // kOk characters, U+FFFD per subpart (and for a proper start at the end)
  std::vector<uint32_t> codePoints;
  std::vector<uint32_t> ends;  // the input offset after each code point
};

StepDecoded decodeBySteps(const std::string& bytes) {
  StepDecoded result;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes.data());
  uint32_t at = 0, size = static_cast<uint32_t>(bytes.size());
  while (at < size) {
    uint32_t codePoint = 0;
    unicode::Step step = unicode::decodeUtf8<Grammar::kStrict>(in + at, size - at, &codePoint);
    if (step.result != kOk) {
      if (result.validPrefix < 0) result.validPrefix = static_cast<int32_t>(at);
      codePoint = 0xFFFD;
      if (step.result == kShort) step.length = static_cast<int32_t>(size - at);
    }
    result.codePoints.push_back(codePoint);
    if (codePoint > 0xFFFF) {
      result.units += static_cast<char16_t>(utf16::highSurrogate(codePoint));
      result.units += static_cast<char16_t>(utf16::lowSurrogate(codePoint));
    } else {
      result.units += static_cast<char16_t>(codePoint);
    }
    at += static_cast<uint32_t>(step.length);
    result.ends.push_back(at);
  }
  if (result.validPrefix < 0) result.validPrefix = static_cast<int32_t>(size);
  return result;
}

TEST(UnicodeFastPathTest, Utf8HelpersAndDecoderAgreeWithTheSteps) {
  RefPtr<IDataTransformer> decoder = RefPtr<IDataTransformer>::adopt(createTextDecoder(kEncodingUtf8));
  ASSERT_TRUE(decoder);
  std::mt19937 random(21);
  for (int run = 0; run < 20000; ++run) {
    std::string bytes = edgeBytes(random);
    const int32_t size = static_cast<int32_t>(bytes.size());
    SCOPED_TRACE(hexOf(bytes));
    StepDecoded expected = decodeBySteps(bytes);
    ASSERT_EQ(utf8::validPrefix(bytes.data(), size), expected.validPrefix);
    std::u16string units(bytes.size() + 1, u'\xCCCC');
    int32_t count = utf8::decodeToUtf16(bytes.data(), size, units.data());
    if (expected.validPrefix == size) {
      ASSERT_EQ(units.substr(0, static_cast<size_t>(count < 0 ? 0 : count)), expected.units);
      // Well-formed: the trusting decoder counts and writes the same.
      std::u16string trusted(bytes.size() + 1, u'\xCCCC');
      ASSERT_EQ(utf8::utf16LengthOf(bytes.data(), size), count);
      ASSERT_EQ(utf8::decodeTrusted(bytes.data(), size, trusted.data()), count);
      ASSERT_EQ(trusted.substr(0, static_cast<size_t>(count)), expected.units);
    } else {
      ASSERT_EQ(count, -1);
    }
    // The ASCII widening stops at the first byte from 0x80 and writes just
    // the units before it.
    std::u16string widened(bytes.size() + 1, u'\xCCCC');
    int32_t ascii = utf8::widenAscii(bytes.data(), size, widened.data());
    int32_t wantAscii = 0;
    while (wantAscii < size && static_cast<unsigned char>(bytes[static_cast<size_t>(wantAscii)]) < 0x80) ++wantAscii;
    ASSERT_EQ(ascii, wantAscii);
    ASSERT_EQ(widened.substr(0, static_cast<size_t>(ascii)), std::u16string(bytes.begin(), bytes.begin() + ascii));
    ASSERT_EQ(widened[static_cast<size_t>(ascii)], u'\xCCCC');
    // The all-or-nothing form answers whether every byte is ASCII, and
    // then has written exactly those units.
    std::u16string whole(bytes.size() + 1, u'\xCCCC');
    ASSERT_EQ(utf8::widenIfAscii(bytes.data(), size, whole.data()), ascii == size);
    if (ascii == size) {
      ASSERT_EQ(whole, widened);
    }
    // The streaming decoder with its 8-byte ASCII run, in one call.
    std::vector<uint8_t> out(4 * bytes.size() + 4);
    TransformBuffers buffers = {reinterpret_cast<const uint8_t*>(bytes.data()), out.data(), static_cast<uint32_t>(size),
                                static_cast<uint32_t>(out.size()), 1};
    int32_t consumed = -1, produced = -1;
    ASSERT_EQ(decoder->transform(&buffers, &consumed, &produced), kResultOk);
    ASSERT_EQ(consumed, size);
    std::vector<uint32_t> codePoints(static_cast<size_t>(produced) / 4);
    if (!codePoints.empty()) memcpy(codePoints.data(), out.data(), 4 * codePoints.size());
    ASSERT_EQ(codePoints, expected.codePoints);
    // Again with room for fewer code points than there are, which ends the
    // wide runs early: the decoder stops after as many as fit.
    if (expected.codePoints.empty()) continue;
    uint32_t room = static_cast<uint32_t>(random() % expected.codePoints.size());
    buffers.outputSize = 4 * room + static_cast<uint32_t>(random() % 4);
    ASSERT_EQ(decoder->transform(&buffers, &consumed, &produced), kResultOk);
    ASSERT_EQ(produced, static_cast<int32_t>(4 * room));
    ASSERT_EQ(consumed, room == 0 ? 0 : static_cast<int32_t>(expected.ends[room - 1]));
    ASSERT_EQ(memcmp(out.data(), expected.codePoints.data(), 4 * room), 0);
  }
}

// The UTF-8 encoder's wide ASCII runs, against its step (U+FFFD for what
// it refuses), with room for all of the output and for only part of it.
TEST(UnicodeFastPathTest, Utf8EncoderAgreesWithTheStep) {
  static const uint32_t kOthers[] = {0x80, 0x7FF, 0xFFFF, 0xD800, 0x10FFFF, 0x110000, 0x7FFFFFFF, 0x80000000, 0x100};
  RefPtr<IDataTransformer> encoder = RefPtr<IDataTransformer>::adopt(createTextEncoder(kEncodingUtf8));
  ASSERT_TRUE(encoder);
  std::mt19937 random(29);
  for (int run = 0; run < 20000; ++run) {
    std::vector<uint32_t> codePoints;
    for (int pieces = static_cast<int>(random() % 4); pieces >= 0; --pieces) {
      for (uint32_t n = random() % 40; n > 0; --n) codePoints.push_back(0x20 + random() % 0x60);
      codePoints.push_back(kOthers[random() % std::size(kOthers)]);
    }
    for (uint32_t n = random() % 20; n > 0; --n) codePoints.push_back('b');
    SCOPED_TRACE(testing::PrintToString(codePoints));
    std::string all;
    std::vector<uint32_t> ends;  // output bytes after each code point
    for (uint32_t codePoint : codePoints) {
      uint8_t bytes[8];
      unicode::Step step = unicode::encodeUtf8<Grammar::kLenient>(codePoint, bytes, sizeof bytes);
      if (step.result != kOk) step = unicode::encodeUtf8<Grammar::kLenient>(0xFFFD, bytes, sizeof bytes);
      all.append(reinterpret_cast<char*>(bytes), static_cast<size_t>(step.length));
      ends.push_back(static_cast<uint32_t>(all.size()));
    }
    uint32_t sizes[] = {static_cast<uint32_t>(all.size()), static_cast<uint32_t>(random() % (all.size() + 1))};
    for (uint32_t size : sizes) {
      // The code points whose bytes fit.
      size_t fit = 0;
      while (fit < ends.size() && ends[fit] <= size) ++fit;
      std::vector<uint8_t> out(size + 1, 0xCC);
      TransformBuffers buffers = {reinterpret_cast<const uint8_t*>(codePoints.data()), out.data(),
                                  static_cast<uint32_t>(4 * codePoints.size()), size, 1};
      int32_t consumed = -1, produced = -1;
      ASSERT_EQ(encoder->transform(&buffers, &consumed, &produced),
                fit == codePoints.size() ? kResultOk : kResultFailed);
      ASSERT_EQ(consumed, static_cast<int32_t>(4 * fit));
      uint32_t bytes = fit == 0 ? 0 : ends[fit - 1];
      ASSERT_EQ(produced, static_cast<int32_t>(bytes));
      ASSERT_EQ(std::string(out.begin(), out.begin() + bytes), all.substr(0, bytes));
      ASSERT_EQ(out[size], 0xCC);
    }
  }
}

TEST(UnicodeFastPathTest, FromUtf16AgreesWithTheSteps) {
  static const char16_t kUnits[] = {0x80, 0x7FF, 0x800, 0x4E2D, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  std::mt19937 random(23);
  for (int run = 0; run < 20000; ++run) {
    std::u16string units;
    for (int pieces = static_cast<int>(random() % 4); pieces >= 0; --pieces) {
      units.append(random() % 40, u'a');
      for (int n = static_cast<int>(random() % 3); n >= 0; --n) units += kUnits[random() % std::size(kUnits)];
    }
    units.append(random() % 20, u'b');
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(units.begin(), units.end())));
    const int32_t count = static_cast<int32_t>(units.size());
    std::string expected;
    for (uint32_t at = 0; at < units.size();) {
      uint32_t codePoint = 0;
      unicode::Step step = unicode::decodeUtf16<Grammar::kStrict>([&](uint32_t i) { return units[at + i]; },
                                                                  static_cast<uint32_t>(units.size() - at), &codePoint);
      if (step.result != kOk) codePoint = 0xFFFD, step.length = 1;
      char encoded[4];
      expected.append(encoded, static_cast<size_t>(utf8::encode(codePoint, encoded)));
      at += static_cast<uint32_t>(step.length);
    }
    std::string out(3 * units.size() + 16, '\xCC');
    ASSERT_EQ(utf8::fromUtf16(units.data(), count, out.data()), static_cast<int32_t>(expected.size()));
    ASSERT_EQ(out.substr(0, expected.size()), expected);
    // The wide ASCII path takes the units before the first surrogate and
    // writes their bytes.
    size_t before = 0;
    while (before < units.size() && (units[before] < 0xD800 || units[before] > 0xDFFF)) ++before;
    std::string wide(3 * units.size() + 16, '\xCC');
    int32_t written = 0;
    ASSERT_EQ(utf8::fromUtf16BeforeSurrogate(units.data(), count, wide.data(), &written), static_cast<int32_t>(before));
    int32_t prefix = utf8::fromUtf16(units.data(), static_cast<int32_t>(before), out.data());
    ASSERT_EQ(written, prefix);
    ASSERT_EQ(wide.substr(0, static_cast<size_t>(written)), out.substr(0, static_cast<size_t>(prefix)));
  }
}

}  // namespace
}  // namespace ryx
