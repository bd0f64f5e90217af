/*
 * Checks the conversions between UTF-16 and the supported code pages in both directions. Two
 * helpers make the usual pair of calls, one to measure and one to write, and watch for writes past
 * the room given; most table tests go through them. Other tests call the functions directly to pin
 * the rules for terminated text, short output and refused arguments. The last ones compare UTF-8
 * with ICU's own converter and sweep whole pages for characters that do not come back.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>

namespace ryx::platform {
namespace {

// Measures with a null output, then converts into exactly that much room. The four spare EE bytes
// make an overrun visible, and the text goes in by its explicit length, so no NUL is counted.
std::string toBytes(uint32_t codePage, const std::u16string& text) {
  int32_t needed = wideToMultiByte(codePage, text.data(), static_cast<int32_t>(text.size()), nullptr, 0);
  std::string out(needed + 4, '\xEE');
  int32_t written = wideToMultiByte(codePage, text.data(), static_cast<int32_t>(text.size()), out.data(), needed);
  EXPECT_EQ(written, needed);
  EXPECT_EQ(out[needed], '\xEE');  // nothing beyond the room given
  out.resize(written);
  return out;
}

// The same two passes in the other direction, with U+EEEE as the filler behind the room given.
std::u16string toText(uint32_t codePage, const std::string& bytes) {
  int32_t needed = multiByteToWide(codePage, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0);
  std::u16string out(needed + 4, u'\uEEEE');
  int32_t written = multiByteToWide(codePage, bytes.data(), static_cast<int32_t>(bytes.size()), out.data(), needed);
  EXPECT_EQ(written, needed);
  EXPECT_EQ(out[needed], u'\uEEEE');
  out.resize(written);
  return out;
}

// Every byte below 0x80, after a character that keeps the text off the ASCII
// shortcut, so the converter itself must map the control codes to themselves.
std::u16string controlsAfter(char16_t lead) {
  // The result has 128 units: the lead, then 01 to 7F. NUL is left out.
  std::u16string text(1, lead);
  for (char16_t unit = 1; unit < 0x80; ++unit) text += unit;
  return text;
}

TEST(CodePageTest, SampleTextsRoundTrip) {
  static const struct {
    uint32_t codePage;
    std::u16string text;
    std::string bytes;  // the expected encoding of the first characters
  } cases[] = {
      {kCodePageAscii, u"Hello, world!\t~\x7f", "Hello, world!\t~\x7f"},
      {kCodePageLatin1, u"\u00e9\u00a0\u00ff\u00d7 caf\u00e9", "\xe9\xa0\xff\xd7 caf\xe9"},
      {kCodePageWindowsLatin1, u"\u20ac\u201c\u2122\u0153\u0178\u00e9", "\x80\x93\x99\x9c\x9f\xe9"},
      {kCodePageDos, u"\u00c7\u00e9\u2591\u2502\u03b1\u00df\u221e\u25a0", "\x80\x82\xb0\xb3\xe0\xe1\xec\xfe"},
      {kCodePageDos, u"5 \u00b5m", "5 \xe6m"},  // E6 is the micro sign, as the DOS page has it
      {kCodePageMacRoman, u"\u00c4\u00e9\u2020\u2260\u03c0\u03a9\uf8ff", "\x80\x8e\xa0\xad\xb9\xbd\xf0"},
      {kCodePageShiftJis, u"\u65e5\u672c\u8a9e\uff71\uff5e\u2460x", "\x93\xfa\x96\x7b\x8c\xea\xb1\x81\x60\x87\x40x"},
      {kCodePageUtf8, u"h\u00e9\u65e5\U0001F600", "h\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"},
      {kCodePageSystem, u"\u00e9", "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
    EXPECT_TRUE(isSupportedCodePage(c.codePage));
    std::string bytes = toBytes(c.codePage, c.text);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(toText(c.codePage, bytes), c.text);
    std::u16string controls = controlsAfter(c.text[0]);
    // Only the lead is encoded by the code under test; the 127 bytes after it are appended by
    // hand, so the expectation does not rest on the converter. Taking one unit works because each
    // sample text starts with a BMP character.
    std::string controlBytes = toBytes(c.codePage, controls.substr(0, 1));
    for (int byte = 1; byte < 0x80; ++byte) controlBytes += static_cast<char>(byte);
    EXPECT_EQ(toBytes(c.codePage, controls), controlBytes);
    EXPECT_EQ(toText(c.codePage, controlBytes), controls);
  }
}

TEST(CodePageTest, ControlCodesAreThemselvesOnEveryPath) {
  // ICU's IBM tables rotate 1A, 1C and 7F; both directions must undo that.
  for (uint32_t codePage : {kCodePageDos, kCodePageShiftJis}) {
    SCOPED_TRACE(codePage);
    // The letter alone is encoded first to learn how many bytes it takes in this page; cutting
    // those off leaves just the three control codes to compare.
    EXPECT_EQ(toBytes(codePage, u"\u00e7\x1a\x1c\x7f").substr(toBytes(codePage, u"\u00e7").size()), "\x1a\x1c\x7f");
    // 82 is a whole letter in the DOS page but a lead byte in Shift-JIS, so the codes are tested
    // behind both kinds of byte.
    std::u16string decoded = toText(codePage, std::string("\x82\x1a\x1c\x7f", 4));
    ASSERT_EQ(decoded.size(), 4u);  // in SJIS 82 1A is no pair: U+FFFD, then 1A on its own
    EXPECT_EQ(decoded.substr(decoded.size() - 3), u"\x1a\x1c\x7f");
    // Without a byte above 7F in front, the same codes must come out unchanged too.
    EXPECT_EQ(toText(codePage, "\x1a\x1c\x7f"), u"\x1a\x1c\x7f");
  }
}

TEST(CodePageTest, UnrepresentableCharactersBecomeQuestionMarks) {
  static const struct {
    uint32_t codePage;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {kCodePageAscii, u"caf\u00e9 \u65e5", "caf? ?"},
      {kCodePageLatin1, u"\u20ac5 \u00e9", "?5 \xe9"},
      {kCodePageWindowsLatin1, u"\u65e5\U0001F600!",
       "?"
       "?!"},  // one "?" per code point
      {kCodePageDos, u"\u20ac\u00e9", "?\x82"},
      {kCodePageMacRoman, u"\u0100\u00e9", "?\x8e"},
      {kCodePageShiftJis, u"\U0001F600\u00e9\u65e5", "??\x93\xfa"},
      {kCodePageWindowsLatin1,
       std::u16string(u"a\xd800"
                      u"b"),
       "a?b"},  // unpaired surrogate
      {kCodePageShiftJis, std::u16string(u"\xdc00\u65e5"), "?\x93\xfa"},
      {kCodePageUtf8,
       std::u16string(u"a\xd800"
                      u"b"),
       "a\xef\xbf\xbd"
       "b"},
      // Default-ignorable characters are characters too, not dropped.
      {kCodePageWindowsLatin1, u"\u200b\ufeffx\ufe0f",
       "?"
       "?x?"},
      {kCodePageShiftJis, u"\u200d", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << " case " << (&c - cases));
    EXPECT_EQ(toBytes(c.codePage, c.text), c.bytes);
  }
}

TEST(CodePageTest, MalformedBytesBecomeReplacementCharacters) {
  // A cut-off sequence gives one U+FFFD, as C3 at the end does. Where the second byte cannot
  // follow the first, each byte gives its own: after E0 a second byte must be at least A0, so E0
  // 9F BF makes three, and so does ED A0 80, an encoded surrogate.
  static const struct {
    uint32_t codePage;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {kCodePageAscii,
       "a\x80"
       "b",
       u"a\ufffd"
       "b"},
      {kCodePageShiftJis, "a\x82", u"a\ufffd"},  // lead byte cut off at the end
      {kCodePageUtf8, "a\xc3", u"a\ufffd"},
      {kCodePageUtf8, "\xe0\x9f\xbf!", u"\ufffd\ufffd\ufffd!"},
      {kCodePageUtf8, "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(toText(c.codePage, c.bytes), c.text);
  }
}

TEST(CodePageTest, TwoPassCountsIncludeTheNulOfTerminatedText) {
  static const struct {
    uint32_t codePage;
    const char16_t* text;
    // For example, Shift-JIS takes 1 + 1 + 2 bytes for the text and 1 for the NUL, which makes 5.
    int32_t bytes;  // with the NUL
  } cases[] = {
      {kCodePageAscii, u"abc", 4},
      {kCodePageWindowsLatin1, u"ab\u00e9", 4},
      {kCodePageShiftJis, u"ab\u65e5", 5},
      {kCodePageUtf8, u"ab\u00e9", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    // A length of -1 means the text runs up to its NUL, and the NUL is converted and counted with
    // it.
    int32_t needed = wideToMultiByte(c.codePage, c.text, -1, nullptr, 0);
    EXPECT_EQ(needed, c.bytes);
    char bytes[16];
    EXPECT_EQ(wideToMultiByte(c.codePage, c.text, -1, bytes, 0), needed);  // size 0 counts too
    // With 55 everywhere, the zero found at the end must have been written by the call, and the
    // byte after it shows that nothing more was.
    memset(bytes, 0x55, sizeof bytes);
    ASSERT_EQ(wideToMultiByte(c.codePage, c.text, -1, bytes, needed), needed);
    EXPECT_EQ(bytes[needed - 1], 0);  // the NUL was converted
    EXPECT_EQ(bytes[needed], 0x55);

    char16_t units[16];
    for (auto& unit : units) unit = 0x5555;
    // Each text has three characters of one unit each, so with the NUL the count is 4 whatever the
    // byte count was.
    int32_t unitsNeeded = multiByteToWide(c.codePage, bytes, -1, nullptr, 0);
    EXPECT_EQ(unitsNeeded, 4);
    ASSERT_EQ(multiByteToWide(c.codePage, bytes, -1, units, unitsNeeded), 4);
    EXPECT_EQ(std::u16string(units), c.text);
    EXPECT_EQ(units[4], 0x5555);
  }
}

TEST(CodePageTest, OutputTooSmallFails) {
  static const struct {
    uint32_t codePage;
    const char16_t* text;
  } cases[] = {
      {kCodePageAscii, u"abcdef"},             // ASCII shortcut
      {kCodePageWindowsLatin1, u"abc\u00e9"},  // converter, last unit cut
      {kCodePageWindowsLatin1, u"\u00e9abc"},  // converter, ASCII tail cut
      {kCodePageShiftJis, u"a\u65e5"},         // half a double-byte character would fit
      {kCodePageUtf8, u"a\u65e5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    int32_t needed = wideToMultiByte(c.codePage, c.text, -1, nullptr, 0);
    // The size one below must not be 0, because a size of 0 asks for the count instead of failing.
    ASSERT_GT(needed, 1);
    char bytes[32];
    // Output that does not fit gives 0, not the number of bytes that did. The buffer is not looked
    // at after such a call; the full conversion that follows fills it for the decoding half.
    EXPECT_EQ(wideToMultiByte(c.codePage, c.text, -1, bytes, needed - 1), 0);
    ASSERT_EQ(wideToMultiByte(c.codePage, c.text, -1, bytes, needed), needed);
    // The byte count is explicit here and includes the NUL, which is decoded like any other byte.
    int32_t units = multiByteToWide(c.codePage, bytes, needed, nullptr, 0);
    char16_t text[32];
    EXPECT_EQ(multiByteToWide(c.codePage, bytes, needed, text, units - 1), 0);
    EXPECT_EQ(multiByteToWide(c.codePage, bytes, needed, text, units), units);
  }
}

TEST(CodePageTest, RefusesInvalidArguments) {
  char bytes[8];
  char16_t units[8];
  EXPECT_FALSE(isSupportedCodePage(1200));
  EXPECT_FALSE(isSupportedCodePage(850));
  EXPECT_EQ(activeCodePage(), kCodePageUtf8);
  // Each call from here on has exactly one bad argument, so a result of 0 can only come from that
  // one. A length of -1 is the sole negative value with a meaning; -2 and -3 are refused, and so
  // is a length of 0.
  EXPECT_EQ(wideToMultiByte(1200, u"a", -1, bytes, 8), 0);
  // The measuring call refuses an unsupported page as well, so a caller learns of it in the first
  // pass.
  EXPECT_EQ(wideToMultiByte(850, u"a", -1, nullptr, 0), 0);
  EXPECT_EQ(wideToMultiByte(kCodePageUtf8, nullptr, -1, bytes, 8), 0);
  EXPECT_EQ(wideToMultiByte(kCodePageUtf8, u"a", -2, bytes, 8), 0);
  EXPECT_EQ(wideToMultiByte(kCodePageUtf8, u"a", -1, bytes, -1), 0);
  EXPECT_EQ(wideToMultiByte(kCodePageUtf8, u"a", 0, bytes, 8), 0);
  EXPECT_EQ(multiByteToWide(1201, "a", -1, units, 8), 0);
  EXPECT_EQ(multiByteToWide(kCodePageUtf8, nullptr, -1, units, 8), 0);
  EXPECT_EQ(multiByteToWide(kCodePageUtf8, "a", -3, units, 8), 0);
  EXPECT_EQ(multiByteToWide(kCodePageUtf8, "a", -1, units, -4), 0);
}

// The direct UTF-8 functions must give what ICU's UTF-8 converter gives,
// malformed input included.
TEST(CodePageTest, Utf8ShortcutMatchesTheConverter) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("UTF-8", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  static const char* const kInputs[] = {
      "plain",         "caf\xc3\xa9",          "\xf0\x9f\x98\x80",     "\xc0\x80",
      "\xe0\x9f\xbf",  "\xed\xa0\x80",         "\xf4\x90\x80\x80",     "\xff\xfe",
      "a\xe6\x97",     "\xe6\x97\xa5\x80\x80", "\xf8\x88\x80\x80\x80", "\xc2",
      "x\xf0\x9f\x98",
  };
  for (const char* input : kInputs) {
    SCOPED_TRACE(input);
    int32_t length = static_cast<int32_t>(strlen(input));
    char16_t expected[64], actual[64];
    // ICU functions do nothing when the status passed in already holds a failure, so it is reset
    // before each conversion.
    status = U_ZERO_ERROR;
    int32_t expectedLength = ucnv_toUChars(converter, expected, 64, input, length, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // This has to stop the test on a mismatch, since the next line reads that many units from the
    // buffer.
    ASSERT_EQ(multiByteToWide(kCodePageUtf8, input, length, actual, 64), expectedLength);
    EXPECT_EQ(std::u16string(actual, expectedLength), std::u16string(expected, expectedLength));
  }
  // Covers a proper pair as well as lone surrogates at the start, at the end and as the whole
  // text.
  static const std::u16string kTexts[] = {u"plain",
                                          u"caf\u00e9",
                                          u"\U0001F600\u65e5",
                                          std::u16string(u"\xd800x"),
                                          std::u16string(u"x\xdc00"),
                                          std::u16string(u"\xdbff")};
  for (const auto& text : kTexts) {
    char expected[64], actual[64];
    status = U_ZERO_ERROR;
    int32_t expectedLength =
        ucnv_fromUChars(converter, expected, 64, text.data(), static_cast<int32_t>(text.size()), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    ASSERT_EQ(wideToMultiByte(kCodePageUtf8, text.data(), static_cast<int32_t>(text.size()), actual, 64),
              expectedLength);
    EXPECT_EQ(std::string(actual, expectedLength), std::string(expected, expectedLength));
  }
  ucnv_close(converter);
}

TEST(CodePageTest, EveryByteOfEachSingleBytePageDecodesAndReencodes) {
  // Bytes that decode to a real character must encode back to themselves.
  for (uint32_t codePage : {kCodePageLatin1, kCodePageWindowsLatin1, kCodePageDos, kCodePageMacRoman}) {
    SCOPED_TRACE(codePage);
    for (int byte = 1; byte < 256; ++byte) {
      std::string one(1, static_cast<char>(byte));
      std::u16string text = toText(codePage, one);
      // A single-byte page gives one unit for each byte, even one without a character, and the
      // check below reads the first unit.
      ASSERT_EQ(text.size(), 1u) << byte;
      // U+FFFD stands for a byte with no character, and it has no way back to that byte.
      if (text[0] != 0xFFFD) {
        EXPECT_EQ(toBytes(codePage, text), one) << byte;
      }
    }
  }
}

// Every BMP character a page represents (gives something but "?") decodes
// back to itself; this also proves that no character is dropped (no output).
// Shift-JIS maps a few private-use characters one way only, so those are left out,
// and so does the DOS page with U+03BC (Greek mu), written as the micro sign's byte.
TEST(CodePageTest, EveryRepresentedBmpCharacterRoundTrips) {
  for (uint32_t codePage :
       {kCodePageAscii, kCodePageLatin1, kCodePageWindowsLatin1, kCodePageDos, kCodePageMacRoman, kCodePageShiftJis}) {
    SCOPED_TRACE(codePage);
    int represented = 0;
    for (uint32_t value = 1; value <= 0xFFFF; ++value) {
      if ((value >= 0xD800 && value <= 0xDFFF) || (value >= 0xE000 && value <= 0xF8FF)) continue;
      char16_t unit = static_cast<char16_t>(value);
      char bytes[4];
      int32_t count = wideToMultiByte(codePage, &unit, 1, bytes, 4);
      // A count of 0 would mean that the character was dropped or the call failed; one the page
      // lacks must still give "?".
      ASSERT_GT(count, 0) << value;
      // A lone "?" marks a character the page lacks, except for the question mark itself, which
      // has to round-trip.
      if (count == 1 && bytes[0] == '?' && value != '?') continue;
      if (codePage == kCodePageDos && value == 0x03BC) continue;
      ++represented;
      // There is room for four units so that a result that is too long shows up as a wrong count.
      char16_t back[4];
      ASSERT_EQ(multiByteToWide(codePage, bytes, count, back, 4), 1) << value;
      ASSERT_EQ(back[0], unit) << value;
    }
    // Without a lower bound, a converter that answered "?" to everything would skip each character
    // and pass. ASCII has to reach all of its 127 codes from 01 to 7F.
    EXPECT_GE(represented, codePage == kCodePageAscii ? 127 : codePage == kCodePageShiftJis ? 7000 : 250);
  }
}

}  // namespace
}  // namespace ryx::platform
