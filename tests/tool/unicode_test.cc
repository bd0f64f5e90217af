// The tool's Unicode core (tools/ryxtext/unicode.h), built into this test
// on its own: it needs nothing of the library.
#include "tools/ryxtext/unicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tool::unicode::combine;
using tool::unicode::decodeUtf8;
using tool::unicode::encodeUtf16;
using tool::unicode::encodeUtf8;
using tool::unicode::isSurrogate;
using tool::unicode::nextCodePoint;
using tool::unicode::split;
using tool::unicode::Utf8Result;
using tool::unicode::Utf8Step;

constexpr Utf8Result kOk = Utf8Result::kOk;
constexpr Utf8Result kTruncated = Utf8Result::kTruncated;
constexpr Utf8Result kIllegal = Utf8Result::kIllegal;

Utf8Step step(const std::string& bytes) {
  return decodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// One line per input: the step's verdict, how many bytes it covers, and the
// code point of a well-formed sequence.
TEST(ToolUnicodeTest, DecodeStepVerdicts) {
  static const struct {
    const char* bytes;
    Utf8Result result;
    int length;
    char32_t codePoint;
  } cases[] = {
      {"A", kOk, 1, 0x41},
      {"\x7F", kOk, 1, 0x7F},
      {"\xC2\x80", kOk, 2, 0x80},
      {"\xDF\xBF", kOk, 2, 0x7FF},
      {"\xC3\xA9z", kOk, 2, 0xE9},  // what follows is not looked at
      {"\xE0\xA0\x80", kOk, 3, 0x800},
      {"\xED\x9F\xBF", kOk, 3, 0xD7FF},
      {"\xEE\x80\x80", kOk, 3, 0xE000},
      {"\xEF\xBF\xBF", kOk, 3, 0xFFFF},
      {"\xF0\x90\x80\x80", kOk, 4, 0x10000},
      {"\xF0\x9F\x98\x80", kOk, 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", kOk, 4, 0x10FFFF},
      // Truncated: every byte there begins the sequence.
      {"\xC3", kTruncated, 1, 0},
      {"\xE2\x82", kTruncated, 2, 0},
      {"\xF0", kTruncated, 1, 0},
      {"\xF0\x9F\x98", kTruncated, 3, 0},
      // Overlong forms: the lead or the second byte is out of range.
      {"\xC0\x80", kIllegal, 1, 0},
      {"\xC1\xBF", kIllegal, 1, 0},
      {"\xE0\x80\xAF", kIllegal, 1, 0},
      {"\xE0\x9F\xBF", kIllegal, 1, 0},
      {"\xE0\x80", kIllegal, 1, 0},  // not truncated: it cannot become well-formed
      {"\xF0\x8F\xBF\xBF", kIllegal, 1, 0},
      // Surrogates and code points above U+10FFFF.
      {"\xED\xA0\x80", kIllegal, 1, 0},
      {"\xED\xBF\xBF", kIllegal, 1, 0},
      {"\xF4\x90\x80\x80", kIllegal, 1, 0},
      {"\xF5\x80\x80\x80", kIllegal, 1, 0},
      {"\xFF", kIllegal, 1, 0},
      // A continuation byte alone, and maximal subparts cut by another byte.
      {"\x80", kIllegal, 1, 0},
      {"\xBF\xBF", kIllegal, 1, 0},
      {"\xC3"
       "A",
       kIllegal, 1, 0},
      {"\xE2\x82"
       "A",
       kIllegal, 2, 0},
      {"\xF0\x9F"
       "A",
       kIllegal, 2, 0},
      {"\xF0\x9F\x98"
       "A",
       kIllegal, 3, 0},
      {"\xF0\x9F\x98\xC3", kIllegal, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    Utf8Step got = step(c.bytes);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(static_cast<uint32_t>(got.codePoint), static_cast<uint32_t>(c.codePoint));
  }
}

// Every code point but the surrogates through both encoders and back.
TEST(ToolUnicodeTest, EveryCodePointRoundTrips) {
  for (char32_t c = 0; c <= tool::unicode::kMaxCodePoint; ++c) {
    if (isSurrogate(c)) continue;
    char bytes[4];
    int length = encodeUtf8(c, bytes);
    ASSERT_EQ(length, c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4) << static_cast<uint32_t>(c);
    Utf8Step got = decodeUtf8(reinterpret_cast<const uint8_t*>(bytes), static_cast<size_t>(length));
    ASSERT_EQ(got.result, kOk) << static_cast<uint32_t>(c);
    ASSERT_EQ(got.length, length) << static_cast<uint32_t>(c);
    ASSERT_EQ(static_cast<uint32_t>(got.codePoint), static_cast<uint32_t>(c));
    char16_t units[2] = {0xAAAA, 0xAAAA};  // poisoned
    int count = encodeUtf16(c, units);
    ASSERT_EQ(count, c < 0x10000 ? 1 : 2) << static_cast<uint32_t>(c);
    size_t at = 0;
    ASSERT_EQ(static_cast<uint32_t>(nextCodePoint(units, 2, at)), static_cast<uint32_t>(c));
    ASSERT_EQ(at, static_cast<size_t>(count)) << static_cast<uint32_t>(c);
    if (c >= 0x10000) {
      ASSERT_EQ(static_cast<uint32_t>(combine(split(c).high, split(c).low)), static_cast<uint32_t>(c));
    }
  }
}

// Every input of up to three bytes, and every four-byte lead with every
// second byte: a step is well-formed exactly when its bytes are what the
// encoder writes for a code point that is no surrogate.
TEST(ToolUnicodeTest, DecodeAcceptsOnlyTheEncodersForms) {
  auto check = [](const uint8_t* bytes, size_t available) {
    Utf8Step got = decodeUtf8(bytes, available);
    if (got.result != kOk) return 0;
    char again[4];
    int length = encodeUtf8(got.codePoint, again);
    EXPECT_FALSE(isSurrogate(got.codePoint));
    EXPECT_LE(got.codePoint, tool::unicode::kMaxCodePoint);
    EXPECT_EQ(length, got.length);
    EXPECT_EQ(std::memcmp(again, bytes, static_cast<size_t>(length)), 0);
    return got.length == static_cast<int>(available) ? 1 : 0;
  };
  int whole[5] = {};  // inputs that are one whole sequence, by length
  uint8_t bytes[4];
  for (int a = 0; a < 256; ++a) {
    bytes[0] = static_cast<uint8_t>(a);
    whole[1] += check(bytes, 1);
    for (int b = 0; b < 256; ++b) {
      bytes[1] = static_cast<uint8_t>(b);
      whole[2] += check(bytes, 2);
      if (a >= 0xE0 && a <= 0xEF) {
        for (int d = 0; d < 256; ++d) {
          bytes[2] = static_cast<uint8_t>(d);
          whole[3] += check(bytes, 3);
        }
      }
      if (a >= 0xF0) {
        bytes[2] = 0x80, bytes[3] = 0xBF;
        whole[4] += check(bytes, 4);
      }
    }
  }
  EXPECT_EQ(whole[1], 128);
  EXPECT_EQ(whole[2], 0x800 - 0x80);
  EXPECT_EQ(whole[3], 0x10000 - 0x800 - 0x800);  // less the surrogates
  EXPECT_EQ(whole[4], 0x30 + 3 * 0x40 + 0x10);   // the second bytes F0 to F4 allow
}

TEST(ToolUnicodeTest, NextCodePointTakesPairsWholeAndLoneSurrogatesAlone) {
  static const struct {
    std::u16string units;
    char32_t first;
    size_t after;
  } cases[] = {
      {u"a", U'a', 1},
      {u"\U0001F600", 0x1F600, 2},
      {u"\U0010FFFFx", 0x10FFFF, 2},
      {std::u16string(1, 0xD83D), 0xD83D, 1},         // a high one at the end
      {std::u16string({0xD83D, u'x'}), 0xD83D, 1},    // a high one before a character
      {std::u16string({0xD83D, 0xD83D}), 0xD83D, 1},  // two high ones
      {std::u16string({0xDE00, 0xD83D}), 0xDE00, 1},  // a low one first
      {std::u16string(1, 0xDFFF), 0xDFFF, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.first));
    size_t at = 0;
    EXPECT_EQ(static_cast<uint32_t>(nextCodePoint(c.units, at)), static_cast<uint32_t>(c.first));
    EXPECT_EQ(at, c.after);
  }
  // A lone surrogate is written as itself, in one unit.
  char16_t units[2] = {0, 0xAAAA};
  EXPECT_EQ(encodeUtf16(0xDC00, units), 1);
  EXPECT_EQ(units[0], 0xDC00);
  EXPECT_EQ(units[1], 0xAAAA);
}

TEST(ToolUnicodeTest, WholeTextsAreStrict) {
  static const struct {
    std::string utf8;
    bool valid;
    std::u16string units;  // when valid
  } cases[] = {
      {"", true, u""},
      {"plain", true, u"plain"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", true, u"\u00E9t\u00E9 \u20AC"},
      {"\xF0\x9F\x98\x80!", true, u"\U0001F600!"},
      {std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
      {"ab\xC3", false, u""},  // truncated at the end
      {"\xF0\x9F\x98", false, u""},
      {"\xC0\xAF", false, u""},                  // overlong
      {"\xED\xA0\x80\xED\xB0\x80", false, u""},  // a pair written as two surrogates (CESU-8)
      {"\xF4\x90\x80\x80", false, u""},
      {"ok\x80", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    std::u16string out = u"poison";
    EXPECT_EQ(tool::unicode::utf8ToUtf16(c.utf8, out), c.valid);
    if (c.valid) {
      EXPECT_EQ(out, c.units);
    }
    EXPECT_EQ(tool::unicode::isUtf8(c.utf8), c.valid);
  }
}

// A lone surrogate has no UTF-8 form: the encoder gives the three bytes of
// its value, which the decoder refuses.
TEST(ToolUnicodeTest, ALoneSurrogateEncodesToWhatTheDecoderRefuses) {
  char bytes[4];
  ASSERT_EQ(encodeUtf8(0xD800, bytes), 3);
  EXPECT_EQ(std::string(bytes, 3), "\xED\xA0\x80");
  Utf8Step got = decodeUtf8(reinterpret_cast<const uint8_t*>(bytes), 3);
  EXPECT_EQ(got.result, kIllegal);
  EXPECT_EQ(got.length, 1);
}

}  // namespace
