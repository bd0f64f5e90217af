#include "platform/collation.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace ryx::platform {

// Defined in collation.cc for this test alone.
bool latinTablesInUse();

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
      {u"Stra\u00dfe", u"STRASSE", kCollateIgnoreCase, kGreater},  // \u00df differs from ss at tertiary only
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

// ICU's root collator set up as compareText documents for `flags`, opened
// here rather than taken from the code under test.
UCollator* openReference(int32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  ucol_setStrength(collator, flags == 0 ? UCOL_TERTIARY : flags == kCollateIgnoreCase ? UCOL_SECONDARY : UCOL_PRIMARY);
  if (flags == kCollateIgnoreDiacritics) ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_ON, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  return collator;
}

int32_t referenceCompare(const UCollator* collator, const std::u16string& a, int32_t aLength, const std::u16string& b,
                         int32_t bLength) {
  return static_cast<int32_t>(ucol_strcoll(collator, a.c_str(), aLength, b.c_str(), bLength)) + 2;
}

// compareText orders printable-ASCII texts by a table read from the root
// collator; it must agree with ICU itself for every flag combination. Every
// pair of one- and two-unit texts over printable ASCII is compared, then
// random pairs: mostly printable ASCII, often one text a small change of the
// other (case, one unit, one unit more or less) so that the finer levels
// decide, with other units at random places: units the table does not
// cover (combining marks, controls, DEL, a NUL inside a counted text,
// surrogates) and units it covers only where no contraction can take them,
// or only by their first primary weight, and any BMP unit at all.
TEST(CollationTest, AsciiTableAgreesWithCollator) {
  std::vector<std::u16string> shortTexts;
  for (char16_t x = 0x20; x <= 0x7E; ++x) {
    shortTexts.push_back(std::u16string(1, x));
    for (char16_t y : u"aA0 -_.zZ~") {
      if (y) shortTexts.push_back(std::u16string{x, y});
    }
  }
  std::mt19937 random(12);
  // Units above printable ASCII, several of them in contractions of the root
  // collation (Cyrillic \u0438 + breve, Thai sara e + ko, "l" + middle dot, the
  // U+FDD1 boundary contractions) or special (U+FFFE, U+FFFF, surrogates).
  static const char16_t kOther[] =
      u"\u0301\u0338\u00b7\x01\x09\x7f\ufb03\uff21\u00e9\u00c5\u3042\u30a2\u4e00\u6f22\u0438\u0306\u0e40\u0e01"
      u"\uac00\u11a8\ufdd1\ufffe\uffff\u3099\u304b\u0627\xd83d\xde00";
  constexpr int kOthers = sizeof kOther / sizeof kOther[0] - 1;
  auto randomUnit = [&](bool other) {
    if (other) return random() % 3 ? kOther[random() % kOthers] : static_cast<char16_t>(1 + random() % 0xFFFF);
    // Letters more often than the rest, so that texts share primary weights.
    static const char16_t kLetters[] = u"aAbBeEsSlL";
    return random() % 2 ? kLetters[random() % 10] : static_cast<char16_t>(0x20 + random() % 95);
  };
  for (int32_t flags = 0; flags < 4; ++flags) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    UCollator* reference = openReference(flags);
    for (const std::u16string& a : shortTexts) {
      for (const std::u16string& b : shortTexts) {
        ASSERT_EQ(compareText(a.c_str(), -1, b.c_str(), -1, flags), referenceCompare(reference, a, -1, b, -1))
            << "a=" << testing::PrintToString(a) << " b=" << testing::PrintToString(b);
      }
    }
    for (int round = 0; round < 100000; ++round) {
      bool other = round % 4 == 0;
      std::u16string a(random() % 12, u' ');
      for (auto& unit : a) unit = randomUnit(other && random() % 6 == 0);
      std::u16string b = a;
      switch (random() % 5) {
        case 0:  // an unrelated text
          b.resize(random() % 12);
          for (auto& unit : b) unit = randomUnit(other && random() % 6 == 0);
          break;
        case 1:  // one unit in another case
          for (auto& unit : b) {
            if (random() % 3 == 0 && unit < 0x80 && isalpha(unit)) unit ^= 0x20;
          }
          break;
        case 2:  // one unit changed
          if (!b.empty()) b[random() % b.size()] = randomUnit(other);
          break;
        case 3:  // one unit more
          b.insert(b.begin() + random() % (b.size() + 1), randomUnit(other));
          break;
        default:  // one unit less
          if (!b.empty()) b.erase(b.begin() + random() % b.size());
          break;
      }
      bool counted = random() % 4 == 0;
      if (counted && other && !a.empty()) a[random() % a.size()] = 0;  // a NUL inside a counted text
      int32_t aLength = counted ? static_cast<int32_t>(a.size()) : -1;
      int32_t bLength = counted && random() % 2 ? static_cast<int32_t>(b.size()) : -1;
      ASSERT_EQ(compareText(a.c_str(), aLength, b.c_str(), bLength, flags),
                referenceCompare(reference, a, aLength, b, bLength))
          << "round " << round << " a=" << testing::PrintToString(a) << " b=" << testing::PrintToString(b);
    }
    ucol_close(reference);
  }
}

// Texts of Latin letters that share every primary weight and differ in
// diacritics or case are ordered from tables of the root collator's weights
// level by level; they must agree with ICU for every flag combination. Every
// pair of single units below U+0180 is compared, then random words over the
// Latin letters with one to three units swapped for another form of the same
// letter (case, diacritic), one unit more or less, and now and then a unit
// the tables do not cover (combining marks, which attach to or reorder with
// the unit before them, Greek, a NUL inside a counted text).
TEST(CollationTest, LatinTablesAgreeWithCollator) {
  // The tables check themselves against ICU when they are built and stand
  // aside if they disagree; with ICU's data as it is they must be in use.
  ASSERT_TRUE(latinTablesInUse());
  std::vector<char16_t> units;
  for (char16_t unit = 0x20; unit < 0x180; ++unit) {
    if (unit < 0x7F || unit >= 0xA0) units.push_back(unit);
  }
  // Forms of a few letters, so that random swaps keep the primary weights.
  static const char16_t* const kForms[] = {
      u"aA\u00e0\u00e1\u00e2\u00e3\u00e4\u00e5\u0101\u0103\u0105\u00c0\u00c1\u00c4\u00c5\u0100",
      u"eE\u00e8\u00e9\u00ea\u00eb\u0113\u0117\u0119\u011b\u00c8\u00c9\u00ca\u0112\u011a",
      u"oO\u00f2\u00f3\u00f4\u00f5\u00f6\u00f8\u014d\u0151\u00d3\u00d6\u00d8\u0150",
      u"cC\u00e7\u0107\u010d\u00c7\u010c",
      u"sS\u015b\u0161\u015f\u0160",
      u"nN\u00f1\u0144\u0148\u00d1",
      u"uU\u00f9\u00fa\u00fb\u00fc\u016f\u0171\u00dc",
      u"lL\u013a\u013e\u0142\u0141",
      u"ss\u00df",
      u"ae\u00e6\u00c6",
      u"dD\u010f\u0111\u00d0\u00f0",
      u"iI\u00ec\u00ed\u00ee\u00ef\u0131\u0130",
  };
  static const char16_t kOther[] = u"\u00b7\u0387\u0301\u0323\u0308\u0327\u03b1\u0391\u2019\u00ad\u0149\u01c4";
  std::mt19937 random(29);
  auto form = [&](char16_t unit) {
    for (const char16_t* forms : kForms) {
      if (std::char_traits<char16_t>::find(forms, std::char_traits<char16_t>::length(forms), unit)) {
        return forms[random() % std::char_traits<char16_t>::length(forms)];
      }
    }
    return unit;
  };
  auto randomUnit = [&] {
    if (random() % 3) {
      const char16_t* forms = kForms[random() % (sizeof kForms / sizeof kForms[0])];
      return forms[random() % std::char_traits<char16_t>::length(forms)];
    }
    return units[random() % units.size()];
  };
  for (int32_t flags = 0; flags < 4; ++flags) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    UCollator* reference = openReference(flags);
    for (char16_t x : units) {
      for (char16_t y : units) {
        std::u16string a(1, x), b(1, y);
        ASSERT_EQ(compareText(a.c_str(), -1, b.c_str(), -1, flags), referenceCompare(reference, a, -1, b, -1))
            << "a=" << testing::PrintToString(a) << " b=" << testing::PrintToString(b);
      }
    }
    for (int round = 0; round < 100000; ++round) {
      std::u16string a(1 + random() % 10, u' ');
      for (auto& unit : a) unit = randomUnit();
      std::u16string b = a;
      for (int swaps = 1 + random() % 3; swaps > 0; --swaps) {
        size_t at = random() % b.size();
        b[at] = form(b[at]);
      }
      if (random() % 8 == 0) b.insert(b.begin() + random() % (b.size() + 1), randomUnit());
      if (random() % 8 == 0) b.erase(b.begin() + random() % b.size());
      if (random() % 10 == 0) {
        std::u16string& text = random() % 2 ? a : b;
        text.insert(text.begin() + random() % (text.size() + 1), kOther[random() % (sizeof kOther / 2 - 1)]);
      }
      bool counted = random() % 4 == 0;
      if (counted && random() % 10 == 0) a[random() % a.size()] = 0;  // a NUL inside a counted text
      int32_t aLength = counted ? static_cast<int32_t>(a.size()) : -1;
      int32_t bLength = counted ? static_cast<int32_t>(b.size()) : -1;
      ASSERT_EQ(compareText(a.c_str(), aLength, b.c_str(), bLength, flags),
                referenceCompare(reference, a, aLength, b, bLength))
          << "round " << round << " a=" << testing::PrintToString(a) << " b=" << testing::PrintToString(b);
    }
    ucol_close(reference);
  }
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
      {u"caf\u00e9", u"cafe", 0, false, -1, 0},        // \u00e9 is not e + nothing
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

// A TextSearch walked match after match (each step from the end of the last
// match, as replace walks it) must find what one ICU search over the whole
// text finds with usearch_first and usearch_next, and a step from any offset
// what usearch_following finds: with and without the printable-ASCII
// shortcut, on long texts where both hand over to each other many times.
TEST(CollationTest, TextSearchWalksLikeOneIcuSearch) {
  std::mt19937 random(31);
  static const char16_t kAscii[] = u"aAbBeE .,-fiz";
  static const char16_t kOther[] = u"\u0301\x01\ufb03\uff21\u00e1\u00e9\u3042\u00ad\xd83d\xde00";
  constexpr int kAsciis = sizeof kAscii / sizeof kAscii[0] - 1, kOthers = sizeof kOther / sizeof kOther[0] - 1;
  auto randomText = [&](int maxLength, int otherOneIn) {
    std::u16string text(1 + random() % maxLength, u' ');
    for (auto& unit : text) {
      unit = otherOneIn && random() % otherOneIn == 0 ? kOther[random() % kOthers] : kAscii[random() % kAsciis];
    }
    return text;
  };
  UCollator* references[4];
  for (int32_t flags = 0; flags < 4; ++flags) references[flags] = openReference(flags);
  for (int round = 0; round < 3000; ++round) {
    int32_t flags = round % 4;
    std::u16string text = randomText(round % 3 ? 60 : 600, (round / 4) % 3 == 0 ? 0 : 3 + round % 20);
    std::u16string search = randomText(3, (round / 4) % 5 == 0 ? 4 : 0);
    SCOPED_TRACE(testing::Message() << "round " << round << " text=" << testing::PrintToString(text)
                                    << " search=" << testing::PrintToString(search));
    int32_t length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch* reference = usearch_openFromCollator(search.c_str(), static_cast<int32_t>(search.size()),
                                                        text.c_str(), length, references[flags], nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    TextSearch session(text.c_str(), length, search.c_str(), static_cast<int32_t>(search.size()), flags);
    int32_t matched = -5;
    int32_t found = session.findFrom(0, &matched);
    for (int32_t expected = usearch_first(reference, &status);; expected = usearch_next(reference, &status)) {
      ASSERT_TRUE(U_SUCCESS(status));
      if (expected == USEARCH_DONE) {
        ASSERT_EQ(found, -1);
        ASSERT_EQ(matched, 0);
        break;
      }
      ASSERT_EQ(found, expected);
      ASSERT_EQ(matched, usearch_getMatchedLength(reference));
      if (matched == 0 || found + matched >= length) break;
      found = session.findFrom(found + matched, &matched);
    }
    for (int step = 0; step < 4; ++step) {
      int32_t from = static_cast<int32_t>(random() % length);
      int32_t expected = usearch_following(reference, from, &status);
      ASSERT_TRUE(U_SUCCESS(status));
      ASSERT_EQ(session.findFrom(from, &matched), expected == USEARCH_DONE ? -1 : expected) << "from " << from;
      ASSERT_EQ(matched, expected == USEARCH_DONE ? 0 : usearch_getMatchedLength(reference));
    }
    usearch_close(reference);
  }
  for (UCollator* collator : references) ucol_close(collator);
  int32_t matched = -5;
  TextSearch empty(u"abc", 3, u"", 0, 0);
  EXPECT_EQ(empty.findFrom(0, &matched), -1);
  EXPECT_EQ(matched, 0);
  TextSearch outside(u"abc", 3, u"c", 1, 0);
  EXPECT_EQ(outside.findFrom(3, &matched), -1);
  EXPECT_EQ(outside.findFrom(-1, &matched), -1);
  EXPECT_EQ(outside.findFrom(1, &matched), 2);
  EXPECT_EQ(matched, 1);
}

}  // namespace
}  // namespace ryx::platform
