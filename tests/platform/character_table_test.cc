/*
 * Sweeps every BMP code unit through the classification and case mapping functions and compares
 * the answers with properties asked of ICU on the spot, surrogates being neither letters nor
 * mapped. A short table of chosen units then pins results written out by hand, and the last test
 * runs the in-place buffer functions over mixed text, a partial length and refused arguments.
 */
#include "platform/character_table.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace ryx::platform {
namespace {

bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Every BMP unit against ICU's properties, which the table stands on; the
// ASCII shortcuts of the implementation must not change any result.
TEST(CharacterTableTest, ClassificationSweepMatchesIcu) {
  // The counter is wider than a unit: a char16_t would wrap from FFFF to 0 and the loop would not
  // end.
  for (uint32_t value = 0; value <= 0xFFFF; ++value) {
    char16_t unit = static_cast<char16_t>(value);
    SCOPED_TRACE(value);
    bool alpha = !isSurrogate(unit) && u_isUAlphabetic(unit);
    ASSERT_EQ(isCharAlpha(unit), alpha);
    ASSERT_EQ(isCharAlphaNumeric(unit), alpha || (!isSurrogate(unit) && u_charType(unit) == U_DECIMAL_DIGIT_NUMBER));
    ASSERT_EQ(isCharUpper(unit), !isSurrogate(unit) && u_isUUppercase(unit));
    ASSERT_EQ(isCharLower(unit), !isSurrogate(unit) && u_isULowercase(unit));
  }
}

TEST(CharacterTableTest, CaseMappingSweepIsSimpleAndInBmp) {
  for (uint32_t value = 0; value <= 0xFFFF; ++value) {
    char16_t unit = static_cast<char16_t>(value);
    SCOPED_TRACE(value);
    UChar32 upper = u_toupper(unit), lower = u_tolower(unit);
    // A mapping that leaves the BMP does not fit one unit, so the unit must then stay as it is.
    char16_t expectedUpper = isSurrogate(unit) || upper > 0xFFFF ? unit : static_cast<char16_t>(upper);
    char16_t expectedLower = isSurrogate(unit) || lower > 0xFFFF ? unit : static_cast<char16_t>(lower);
    ASSERT_EQ(charToUpper(unit), expectedUpper);
    ASSERT_EQ(charToLower(unit), expectedLower);
    // The 5555 units on both sides show that a length of 1 touches the middle unit alone.
    char16_t buffer[3] = {0x5555, unit, 0x5555};
    charUpperBuffer(buffer + 1, 1);
    ASSERT_EQ(buffer[1], expectedUpper);
    charLowerBuffer(buffer + 1, 1);
    // The buffer holds the upper case by now, so the expected value starts from there: U+00B5
    // becomes U+039C and then U+03BC, not U+00B5 again.
    ASSERT_EQ(buffer[1], isSurrogate(expectedUpper) ? expectedUpper : charToLower(expectedUpper));
    ASSERT_EQ(buffer[0], 0x5555);
    ASSERT_EQ(buffer[2], 0x5555);
  }
}

TEST(CharacterTableTest, KnownUnits) {
  static const struct {
    char16_t unit;
    bool alpha, alphaNumeric, upper, lower;
    char16_t toUpper, toLower;
  } cases[] = {
      {u'a', true, true, false, true, u'A', u'a'},
      {u'Z', true, true, true, false, u'Z', u'z'},
      {u'5', false, true, false, false, u'5', u'5'},
      {u'-', false, false, false, false, u'-', u'-'},
      {u'\u00e9', true, true, false, true, u'\u00c9', u'\u00e9'},
      {u'\u00df', true, true, false, true, u'\u00df', u'\u00df'},    // full mapping SS is not simple
      {u'\u0661', false, true, false, false, u'\u0661', u'\u0661'},  // Arabic-Indic digit one
      {u'\u01c5', true, true, false, false, u'\u01c4', u'\u01c6'},   // title case Dž
      {u'\u03a3', true, true, true, false, u'\u03a3', u'\u03c3'},
      {u'\u65e5', true, true, false, false, u'\u65e5', u'\u65e5'},
      {u'\xd83d', false, false, false, false, u'\xd83d', u'\xd83d'},  // surrogates are no letters
      {u'\xdc00', false, false, false, false, u'\xdc00', u'\xdc00'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    EXPECT_EQ(isCharAlpha(c.unit), c.alpha);
    EXPECT_EQ(isCharAlphaNumeric(c.unit), c.alphaNumeric);
    EXPECT_EQ(isCharUpper(c.unit), c.upper);
    EXPECT_EQ(isCharLower(c.unit), c.lower);
    EXPECT_EQ(charToUpper(c.unit), c.toUpper);
    EXPECT_EQ(charToLower(c.unit), c.toLower);
  }
}

TEST(CharacterTableTest, BuffersMapInPlaceAndKeepPairs) {
  char16_t text[] = u"Hello \u00e9\u00c9 \U00010428 w\u00d6rld";  // U+10428: Deseret, outside the BMP
  char16_t upper[] = u"HELLO \u00c9\u00c9 \U00010428 W\u00d6RLD";
  char16_t lower[] = u"hello \u00e9\u00e9 \U00010428 w\u00f6rld";
  // Leaves out the terminating NUL but counts U+10428 as two units. That letter has an upper case,
  // so its staying unchanged shows that pairs are not mapped.
  int32_t length = static_cast<int32_t>(sizeof(text) / sizeof(text[0])) - 1;
  charUpperBuffer(text, length);
  EXPECT_EQ(std::u16string(text), std::u16string(upper));
  charLowerBuffer(text, length);
  EXPECT_EQ(std::u16string(text), std::u16string(lower));
  charUpperBuffer(text, 3);  // only the given units
  EXPECT_EQ(std::u16string(text).substr(0, 4), u"HELl");
  // Null text and a negative length must be ignored; the text still reads HELl afterwards.
  charUpperBuffer(nullptr, 5);
  charLowerBuffer(text, -1);
  EXPECT_EQ(std::u16string(text).substr(0, 4), u"HELl");
}

}  // namespace
}  // namespace ryx::platform
