#include "strings/string_units.h"

#include <gtest/gtest.h>

#include <string>

#include "strings/unicode_string.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::textOf;

// UTF-8 decoded, repaired where malformed: the string's own conversion
// (appendCString) is the reference for every case, and the expected units
// pin both.
TEST(StringUnitsTest, Utf8AsTheStringsOwnConversionReadsIt) {
  static const struct {
    const char* bytes;
    int32_t length;
    std::u16string expected;
  } cases[] = {
      {"plain ascii", 11, u"plain ascii"},
      {"sixteen or more ascii bytes", 27, u"sixteen or more ascii bytes"},
      {"\xC3\xA9t\xC3\xA9", 6, u"\u00e9t\u00e9"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 6, u"\u65e5\u672c"},
      {"\xF0\x9F\x98\x80!", 5, u"\U0001F600!"},
      {"a\x80z", 3, u"a\uFFFDz"},                            // a stray continuation byte
      {"a\xE6\x97", 3, u"a\uFFFD"},                          // cut short: one U+FFFD for the subpart
      {"\xC0\xAF", 2, u"\uFFFD\uFFFD"},                      // overlong: each byte on its own
      {"\xED\xA0\x80x", 4, u"\uFFFD\uFFFD\uFFFDx"},          // a surrogate's three bytes
      {"\xF4\x90\x80\x80", 4, u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE6\x97\xA5\xFF\xE6\x9C\xAC", 7, u"\u65e5\uFFFD\u672c"},
      {"ab\0cd", 5, u"ab"},  // a zero byte ends the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    String reference;
    ASSERT_EQ(reference.appendCString(kEncodingUtf8, c.bytes, c.length), kResultOk);
    if (std::string(c.bytes, c.length).find('\0') == std::string::npos) {
      EXPECT_EQ(testing_support::textOf(reference), c.expected) << "the reference reads it otherwise";
    }

    String made = testing_support::stringValue(u"poison");
    ASSERT_TRUE(newStringFromUtf8(&made, c.bytes, c.length));
    EXPECT_EQ(testing_support::textOf(made), c.expected);
    EXPECT_NE(made.get(), GetEmptyString());

    // Into a string that held a longer text: the old units leave no trace.
    RefPtr<PlatformUnicodeString> reused =
        testing_support::makeUnicodeString(u"an old text longer than every case here");
    ASSERT_TRUE(assignUtf8(reused.get(), c.bytes, c.length));
    EXPECT_EQ(textOf(reused.get()), c.expected);
    EXPECT_EQ(reused->getLength(), static_cast<int32_t>(c.expected.size()));
  }
}

TEST(StringUnitsTest, EmptyInputGivesTheSharedEmptyString) {
  String made = testing_support::stringValue(u"poison");
  ASSERT_TRUE(newStringFromUtf8(&made, "", 0));
  EXPECT_EQ(made.get(), GetEmptyString());
  made = testing_support::stringValue(u"poison");
  ASSERT_TRUE(newStringCopy(&made, u"unused", 0));
  EXPECT_EQ(made.get(), GetEmptyString());

  RefPtr<PlatformUnicodeString> reused = testing_support::makeUnicodeString(u"old");
  ASSERT_TRUE(assignUtf8(reused.get(), "", 0));
  EXPECT_TRUE(reused->isEmpty());
}

// A reused string keeps its block while the text fits (at most one unit a
// byte, and the NUL) and grows it otherwise.
TEST(StringUnitsTest, AssignKeepsABlockLargeEnough) {
  RefPtr<PlatformUnicodeString> string = testing_support::makeUnicodeString(u"0123456789abcdefghij");
  const char16_t* block = string->chars();
  int32_t capacity = string->capacity();
  ASSERT_TRUE(assignUtf8(string.get(), "short", 5));
  EXPECT_EQ(string->chars(), block);
  EXPECT_EQ(string->capacity(), capacity);
  std::string longer(200, 'x');
  ASSERT_TRUE(assignUtf8(string.get(), longer.data(), static_cast<int32_t>(longer.size())));
  EXPECT_EQ(textOf(string.get()), std::u16string(200, u'x'));
  EXPECT_GE(string->capacity(), 2 * 200 + 2);
}

TEST(StringUnitsTest, CopyAndBlockHoldExactlyTheUnits) {
  String copy;
  const char16_t units[] = {u'a', 0, u'b', u'c'};
  ASSERT_TRUE(newStringCopy(&copy, units, 4));
  EXPECT_EQ(unitCount(copy), 1);  // the string's text ends at its first NUL
  EXPECT_EQ(std::u16string(copy.text(), 4), std::u16string(units, 4));
  EXPECT_EQ(copy.text()[4], 0);

  String block;
  char16_t* fill = newStringUnits(&block, 3);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill, block.text());
  EXPECT_EQ(fill[3], 0);
  EXPECT_EQ(internalString(block.get())->capacity(), 2 * 3 + 2);  // one block of exactly that size
  fill[0] = u'x';
  fill[1] = u'y';
  fill[2] = u'z';
  EXPECT_EQ(testing_support::textOf(block), u"xyz");
}

}  // namespace
}  // namespace ryx
