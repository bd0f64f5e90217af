// The Win32 side of the platform layer (the *_win32.cc files), by the
// rules the layer promises whatever the system's tables hold: flags of
// collation and search, the two-pass shape of the code-page calls, the
// character functions one unit at a time, automation strings, the stack.
#include <gtest/gtest.h>

#include <string>

#include "platform/character_table.h"
#include "platform/code_page.h"
#include "platform/collation.h"
#include "platform/platform_string.h"
#include "platform/stack_space.h"

namespace ryx::platform {
namespace {

constexpr int32_t kLess = 1, kEqual = 2, kGreater = 3;
constexpr int32_t kBoth = kCollateIgnoreCase | kCollateIgnoreDiacritics;

TEST(Win32CollationTest, FlagsDecideWhatCounts) {
  static const struct {
    const char16_t* a;
    const char16_t* b;
    int32_t flags;
    bool equal;
  } cases[] = {
      {u"abc", u"ABC", 0, false},
      {u"abc", u"ABC", kCollateIgnoreCase, true},
      {u"cafe", u"caf\u00e9", 0, false},
      {u"cafe", u"caf\u00e9", kCollateIgnoreCase, false},  // diacritics still count
      {u"cafe", u"caf\u00e9", kCollateIgnoreDiacritics, true},
      {u"Cafe", u"caf\u00e9", kCollateIgnoreDiacritics, false},  // case still counts
      {u"Cafe", u"caf\u00e9", kBoth, true},
      {u"", nullptr, 0, true},  // null is the empty text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << (c.a ? std::u16string(c.a).size() : 0));
    int32_t result = compareText(c.a, -1, c.b, c.b ? -1 : 0, c.flags);
    if (c.equal) {
      EXPECT_EQ(result, kEqual);
    } else {
      EXPECT_TRUE(result == kLess || result == kGreater) << result;
      EXPECT_EQ(compareText(c.b, c.b ? -1 : 0, c.a, -1, c.flags), kLess + kGreater - result) << "antisymmetric";
    }
  }
}

TEST(Win32CollationTest, OrderLengthsAndFailure) {
  EXPECT_EQ(compareText(u"a", -1, u"b", -1, 0), kLess);
  EXPECT_EQ(compareText(u"b", -1, u"a", -1, 0), kGreater);
  EXPECT_EQ(compareText(u"ab", -1, u"a", -1, 0), kGreater);
  EXPECT_EQ(compareText(u"abX", 2, u"ab", -1, 0), kEqual) << "a count stops the text";
  EXPECT_EQ(compareText(u"a", -2, u"a", -1, 0), 0) << "a length below -1 fails";
  EXPECT_EQ(compareTextByCollator(u"x", -1, u"x", -1, 0), compareText(u"x", -1, u"x", -1, 0));
}

TEST(Win32CollationTest, FindFromEitherEndWithTheMatchedLength) {
  const char16_t* text = u"xxHELLOxx hello";
  int32_t length = -7;
  EXPECT_EQ(findText(text, -1, u"hello", -1, 0, false, &length), 10);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(findText(text, -1, u"hello", -1, kCollateIgnoreCase, false, &length), 2);
  EXPECT_EQ(findText(text, -1, u"hello", -1, kCollateIgnoreCase, true, &length), 10);
  EXPECT_EQ(findText(text, 9, u"hello", -1, 0, false, &length), -1) << "the count ends the text";
  EXPECT_EQ(length, 0);
  EXPECT_EQ(findText(text, -1, u"", -1, 0, false, &length), -1);
  EXPECT_EQ(findText(text, -1, u"absent", -1, 0, false, nullptr), -1);
  EXPECT_EQ(findText(u"caf\u00e9", -1, u"cafe", -1, kCollateIgnoreDiacritics, false, &length), 0);
  EXPECT_EQ(length, 4);

  const std::u16string many = u"a,b,,c";
  TextSearch search(many.data(), static_cast<int32_t>(many.size()), u",", 1, 0);
  int32_t at = 0;
  std::u16string found;
  for (int32_t index; (index = search.findFrom(at, &length)) >= 0; at = index + length) found += char16_t(u'0' + index);
  EXPECT_EQ(found, u"134");
}

TEST(Win32CodePageTest, EachPageRoundTripsWhatItHolds) {
  static const struct {
    uint32_t codePage;
    const char16_t* text;
    std::string bytes;
  } cases[] = {
      {kCodePageAscii, u"plain", "plain"},
      {kCodePageLatin1, u"caf\u00e9", "caf\xe9"},
      {kCodePageWindowsLatin1, u"\u20ac\u00e9", "\x80\xe9"},
      {kCodePageDos, u"\u00e9", "\x82"},
      {kCodePageMacRoman, u"\u00e9", "\x8e"},
      {kCodePageShiftJis, u"\u3042a",
       "\x82\xa0"
       "a"},
      {kCodePageUtf8, u"\u00e9\U0001F600", "\xc3\xa9\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::u16string text(c.text);
    int32_t units = static_cast<int32_t>(text.size());
    int32_t need = wideToMultiByte(c.codePage, text.data(), units, nullptr, 0);
    ASSERT_EQ(need, static_cast<int32_t>(c.bytes.size()));
    std::string out(static_cast<size_t>(need), 'P');
    EXPECT_EQ(wideToMultiByte(c.codePage, text.data(), units, out.data(), need), need);
    EXPECT_EQ(out, c.bytes);
    if (need > 1) {  // (a room of 0 asks for the size)
      EXPECT_EQ(wideToMultiByte(c.codePage, text.data(), units, out.data(), need - 1), 0) << "no room: failure";
    }
    int32_t wide = multiByteToWide(c.codePage, c.bytes.data(), need, nullptr, 0);
    ASSERT_EQ(wide, units);
    std::u16string back(static_cast<size_t>(wide), u'P');
    EXPECT_EQ(multiByteToWide(c.codePage, c.bytes.data(), need, back.data(), wide), wide);
    EXPECT_EQ(back, text);
  }
}

TEST(Win32CodePageTest, SystemPageAndRefusals) {
  EXPECT_TRUE(isSupportedCodePage(kCodePageSystem));
  EXPECT_TRUE(isSupportedCodePage(activeCodePage())) << activeCodePage();
  EXPECT_FALSE(isSupportedCodePage(1251));
  char out[8];
  EXPECT_EQ(wideToMultiByte(1251, u"a", 1, out, 8), 0);
  EXPECT_EQ(wideToMultiByte(kCodePageUtf8, nullptr, 1, out, 8), 0);
  EXPECT_EQ(wideToMultiByte(kCodePageUtf8, u"a", -2, out, 8), 0);
  EXPECT_EQ(wideToMultiByte(kCodePageUtf8, u"a", 0, out, 8), 0);
  EXPECT_EQ(wideToMultiByte(kCodePageUtf8, u"ab", -1, out, 8), 3) << "-1 converts the NUL too";
  // A character the page lacks: "?" or the system's best fit, one byte.
  EXPECT_EQ(wideToMultiByte(kCodePageAscii, u"\u00e9", 1, out, 8), 1);
  EXPECT_TRUE(out[0] == '?' || out[0] == 'e') << out[0];
  char16_t wide[4];
  EXPECT_EQ(multiByteToWide(kCodePageUtf8, "\xff", 1, wide, 4), 1);
  EXPECT_EQ(wide[0], 0xFFFD) << "a malformed byte becomes U+FFFD";
}

TEST(Win32CharacterTableTest, OneUnitAtATime) {
  EXPECT_TRUE(isCharAlpha(u'\u00e9'));
  EXPECT_FALSE(isCharAlpha(u'7'));
  EXPECT_TRUE(isCharAlphaNumeric(u'7'));
  EXPECT_TRUE(isCharUpper(u'\u00c9'));
  EXPECT_TRUE(isCharLower(u'\u00e9'));
  EXPECT_EQ(charToUpper(u'\u00e9'), u'\u00c9');
  EXPECT_EQ(charToLower(u'\u0130') == u'i' || charToLower(u'\u0130') == u'\u0130', true) << "one unit stays one";
  EXPECT_FALSE(isCharAlpha(0xD83D));
  EXPECT_EQ(charToUpper(0xD83D), 0xD83D);
  char16_t text[] = u"Stra\u00dfe caf\u00e9";
  charUpperBuffer(text, 11);
  EXPECT_EQ(std::u16string(text), u"STRA\u00dfE CAF\u00c9") << "simple mappings only: \u00df stays";
  charLowerBuffer(text, 4);
  EXPECT_EQ(std::u16string(text), u"stra\u00dfE CAF\u00c9") << "only the given length";
  charUpperBuffer(nullptr, 3);
  charUpperBuffer(text, -1);
}

TEST(Win32PlatformStringTest, AutomationStringsAndWideText) {
  char16_t* system = allocateSystemString(u"caf\u00e9");
  ASSERT_NE(system, nullptr);
  uint32_t bytes;
  memcpy(&bytes, reinterpret_cast<const char*>(system) - 4, sizeof bytes);
  EXPECT_EQ(bytes, 8u) << "the byte length stands before the text";
  EXPECT_EQ(std::u16string(system), u"caf\u00e9");
  freeSystemString(system);
  freeSystemString(nullptr);
  const wchar_t lone[] = {L'x', 0xD800, L'y', 0};
  char16_t out[4] = {u'P', u'P', u'P', u'P'};
  EXPECT_EQ(wideStringToUtf16(lone, out, 4), 3);
  EXPECT_EQ(out[1], 0xD800) << "UTF-16 wide text is copied as it is";
  EXPECT_EQ(out[3], u'P');
  EXPECT_EQ(wideStringToUtf16(lone, out, 2), -1);
}

// What is free below a frame that holds 16 KiB more.
[[gnu::noinline]] size_t freeBelowABigFrame() {
  volatile char frame[16384];
  frame[0] = 1;
  size_t free = freeStackBytes();
  return frame[0] == 1 ? free : 0;
}

TEST(Win32StackSpaceTest, TheMainThreadHasRoomAndItShrinksDeeper) {
  size_t here = freeStackBytes();
  EXPECT_GT(here, size_t{64 * 1024});
  size_t deeper = freeBelowABigFrame();
  EXPECT_LT(deeper, here);
  EXPECT_GT(deeper + 16384, here - 4096) << "about the frame's size less";
}

}  // namespace
}  // namespace ryx::platform
