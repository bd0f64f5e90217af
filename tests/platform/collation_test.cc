#include "platform/collation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ryx::platform {
namespace {

constexpr int32_t kLess = 1, kEqual = 2, kGreater = 3;
constexpr int32_t kBoth = kCollateIgnoreCase | kCollateIgnoreDiacritics;

TEST(CollationTest, FlagsChooseWhatCounts) {
  static const struct {
    const char16_t* a;
    const char16_t* b;
    int32_t flags;
    int32_t expected;
  } cases[] = {
      {u"a", u"A", 0, kLess},  // lower case first at tertiary strength
      {u"A", u"a", 0, kGreater},
      {u"a", u"A", kCollateIgnoreCase, kEqual},
      {u"a", u"A", kCollateIgnoreDiacritics, kLess},  // case still counts
      {u"a", u"A", kBoth, kEqual},
      {u"\u00e9", u"e", 0, kGreater},
      {u"\u00e9", u"e", kCollateIgnoreCase, kGreater},  // diacritics still count
      {u"\u00e9", u"e", kCollateIgnoreDiacritics, kEqual},
      {u"\u00c9", u"e", kCollateIgnoreDiacritics, kGreater},
      {u"\u00c9", u"e", kBoth, kEqual},
      {u"\u00e9", u"e\u0301", 0, kEqual},  // canonically equivalent forms
      {u"abc", u"abd", kBoth, kLess},
      {u"abc", u"ab", 0, kGreater},
      {u"", u"", 0, kEqual},
      {u"", u"a", 0, kLess},
      {u"Stra\u00dfe", u"STRASSE", kCollateIgnoreCase, kGreater},  // ß differs from ss at tertiary only
      {u"Stra\u00dfe", u"STRASSE", kBoth, kEqual},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " case " << (&c - cases));
    EXPECT_EQ(compareText(c.a, -1, c.b, -1, c.flags), c.expected);
    EXPECT_EQ(compareText(c.a, std::char_traits<char16_t>::length(c.a), c.b, std::char_traits<char16_t>::length(c.b),
                          c.flags),
              c.expected);
  }
}

TEST(CollationTest, LengthsNullsAndFailures) {
  EXPECT_EQ(compareText(u"abX", 2, u"abY", 2, 0), kEqual);  // only the given units count
  EXPECT_EQ(compareText(nullptr, 5, u"", -1, 0), kEqual);   // null is the empty text
  EXPECT_EQ(compareText(u"a", -1, nullptr, -1, 0), kGreater);
  EXPECT_EQ(compareText(u"a", -2, u"a", -1, 0), 0);
  EXPECT_EQ(compareText(u"a", -1, u"a", -7, 0), 0);
  EXPECT_EQ(compareText(u"a", -1, u"A", -1, 0x100 | kCollateIgnoreCase), kEqual);  // other bits ignored
}

TEST(CollationTest, FindsFirstAndLast) {
  static const struct {
    const char16_t* text;
    const char16_t* search;
    int32_t flags;
    bool fromEnd;
    int32_t index;
    int32_t length;
  } cases[] = {
      {u"abcb", u"b", 0, false, 1, 1},
      {u"abcb", u"b", 0, true, 3, 1},
      {u"abcB", u"b", 0, true, 1, 1},
      {u"abcB", u"b", kCollateIgnoreCase, true, 3, 1},
      {u"xHeLLo hello", u"HELLO", kCollateIgnoreCase, false, 1, 5},
      {u"xHeLLo hello", u"HELLO", kCollateIgnoreCase, true, 7, 5},
      {u"xHeLLo hello", u"HELLO", 0, false, -1, 0},
      {u"aaa", u"aa", 0, false, 0, 2},
      {u"aaa", u"aa", 0, true, 1, 2},
      {u"abc", u"abcd", 0, false, -1, 0},
      // Non-ASCII texts go through the collator.
      {u"caf\u00e9 CAF\u00c9", u"caf\u00e9", kCollateIgnoreCase, true, 5, 4},
      {u"caf\u00e9 CAF\u00c9", u"CAF\u00c9", 0, false, 5, 4},
      {u"cafe\u0301!", u"caf\u00e9", 0, false, 0, 5},  // the match covers 5 units of text
      {u"caf\u00e9", u"cafe", 0, false, -1, 0},        // é is not e + nothing
      {u"caf\u00e9", u"cafe", kCollateIgnoreDiacritics, false, 0, 4},
      {u"CAF\u00c9", u"cafe", kCollateIgnoreDiacritics, false, 0, 4},  // the search ignores case here too
      {u"xAB", u"ab", kCollateIgnoreDiacritics, false, 1, 2},
      {u"\u00c9t\u00e9", u"\u00e9", kCollateIgnoreCase, false, 0, 1},
      {u"\u00c9t\u00e9", u"\u00e9", kCollateIgnoreCase, true, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    int32_t length = -5;
    EXPECT_EQ(findText(c.text, -1, c.search, -1, c.flags, c.fromEnd, &length), c.index);
    EXPECT_EQ(length, c.length);
    length = -5;
    EXPECT_EQ(findTextByCollator(c.text, -1, c.search, -1, c.flags, c.fromEnd, &length), c.index);
    EXPECT_EQ(length, c.length);
  }
}

TEST(CollationTest, FindRefusesEmptyAndInvalidInput) {
  int32_t length = -5;
  EXPECT_EQ(findText(u"abc", -1, u"", -1, 0, false, &length), -1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(findText(u"", -1, u"a", -1, 0, false, nullptr), -1);
  EXPECT_EQ(findText(nullptr, 3, u"a", -1, 0, false, nullptr), -1);
  EXPECT_EQ(findText(u"abc", -1, nullptr, 1, 0, false, nullptr), -1);
  EXPECT_EQ(findText(u"abc", -3, u"a", -1, 0, false, nullptr), -1);
  EXPECT_EQ(findText(u"abcabc", 3, u"c", 1, 0, true, nullptr), 2);  // explicit lengths bound the texts
  EXPECT_EQ(findText(u"abc\u00e9abc", 4, u"ab", 1, 0, true, nullptr), 0);
}

// The printable-ASCII shortcut must agree with the ICU search on every flag
// combination, direction and text. Random texts over a small alphabet give
// many overlapping and case-varied matches; the rarer other units (a
// combining accent, an ignorable control, an "ffi" ligature, a full-width A,
// an accented letter) sit next to matches where the shortcut must hand over.
TEST(CollationTest, AsciiShortcutAgreesWithCollator) {
  std::mt19937 random(7);
  static const char16_t kAscii[] = u"aAbB .-'~fiz";
  static const char16_t kOther[] = u"\u0301\x01\ufb03\uff21\u00e1";
  auto randomText = [&](int maxLength, bool other) {
    std::u16string text(1 + random() % maxLength, u' ');
    for (auto& unit : text) unit = other && random() % 8 == 0 ? kOther[random() % 5] : kAscii[random() % 12];
    return text;
  };
  for (int round = 0; round < 8000; ++round) {
    std::u16string text = randomText(24, round % 16 >= 8), search = randomText(3, false);
    int32_t flags = round % 4;
    bool fromEnd = (round / 4) % 2;
    SCOPED_TRACE(testing::Message() << "round " << round);
    int32_t fastLength = -5, slowLength = -5;
    int32_t fast = findText(text.c_str(), -1, search.c_str(), -1, flags, fromEnd, &fastLength);
    int32_t slow = findTextByCollator(text.c_str(), -1, search.c_str(), -1, flags, fromEnd, &slowLength);
    ASSERT_EQ(fast, slow);
    ASSERT_EQ(fastLength, slowLength);
  }
}

TEST(CollationTest, ShortcutHandsOverNextToOtherUnits) {
  static const struct {
    const char16_t* text;
    const char16_t* search;
    int32_t flags;
    bool fromEnd;
    int32_t index;
  } cases[] = {
      {u"abc\u0301 abc", u"abc", 0, false, 5},  // c + accent is no c
      {u"abc abc\u0301", u"abc", 0, true, 0},
      {u"ab\x01"
       u"c",
       u"abc", 0, false, 0},                              // the control unit is ignorable
      {u"\ufb03", u"FFI", kCollateIgnoreCase, false, 0},  // one unit, three letters
      {u"x\uff21", u"a", kCollateIgnoreCase, false, 1},   // full-width A at secondary strength
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(findText(c.text, -1, c.search, -1, c.flags, c.fromEnd, nullptr), c.index);
    EXPECT_EQ(findTextByCollator(c.text, -1, c.search, -1, c.flags, c.fromEnd, nullptr), c.index);
  }
}

}  // namespace
}  // namespace ryx::platform
