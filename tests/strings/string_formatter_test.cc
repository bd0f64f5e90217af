// GCC 12 reports a false -Wrestrict inside std::basic_string::operator+ at -O3
// (GCC bug 105329); the concatenations here are ordinary.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

#include "strings/foreign_string.h"
#include "strings/template_parser.h"
#include "strings/unicode_string.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::textOf;

// A new string with `text` (owned by the test through the fixture).
class StringFormatterTest : public ::testing::Test {
 protected:
  // Empty text is passed as null, so make(u"") gives a string that never had text. The returned
  // pointer is borrowed: it stays good until the fixture goes, because strings_ holds a reference.
  PlatformUnicodeString* make(const std::u16string& text) {
    strings_.push_back(testing_support::makeUnicodeString(text.empty() ? nullptr : text.c_str()));
    return strings_.back().get();
  }
  static Variant intArg(int64_t value) {
    Variant v;
    v.type = kVariantInt;
    v.intValue = value;
    return v;
  }
  static Variant floatArg(double value) {
    Variant v;
    v.type = kVariantFloat;
    v.floatValue = value;
    return v;
  }
  // The pointer is stored without retain and without kVariantShared, so the string must outlive
  // the variant.
  static Variant stringArg(IString* string) {
    Variant v;
    v.type = kVariantString;
    v.string = string;
    return v;
  }
  // One reference to each string made, dropped with the fixture at the end of each test. The
  // reference counts checked in the scan tests include it.
  std::vector<RefPtr<PlatformUnicodeString>> strings_;
};

// Leading spaces and anything after the number are ignored: "  -1e3x" reads as -1000. Without a
// number the result is kResultFalse and the output is set to zero.
TEST_F(StringFormatterTest, GetFloatValue) {
  static const struct {
    std::u16string text;
    tresult result;
    double value;
  } cases[] = {
      {u"3,25", kResultOk, 3.25},  // the first comma reads as a decimal point
      {u"3.25", kResultOk, 3.25},
      {u"  -1e3x", kResultOk, -1000.0},
      {u"abc", kResultFalse, 0.0},
      {u"", kResultFalse, 0.0},
      {std::u16string(300, u' ') + u"2.5", kResultOk, 2.5},  // longer than the 256-byte buffer: not cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    // A value that no row expects, so that a failed read must be seen to store 0.0 and not just
    // leave the output alone.
    double out = 99.0;
    EXPECT_EQ(make(c.text)->getFloatValue(out), c.result);
    EXPECT_EQ(out, c.value);
  }
}

// Reads spaces, an optional minus and digits, and stops at the first other unit: "1-2" gives 1. A
// plus sign is not accepted, and a minus without digits is no number. Values too large wrap here,
// whereas scanFormat refuses them.
TEST_F(StringFormatterTest, GetIntValue) {
  static const struct {
    std::u16string text;
    tresult result;
    int64_t value;
  } cases[] = {
      {u"  -42xyz", kResultOk, -42},
      {u"007", kResultOk, 7},
      {u"1-2", kResultOk, 1},
      {u"+5", kResultFalse, 0},
      {u"-", kResultFalse, 0},
      {u"\t5", kResultFalse, 0},  // only spaces are skipped
      {u"", kResultFalse, 0},
      {u"9223372036854775807", kResultOk, INT64_MAX},
      {u"-9223372036854775808", kResultOk, INT64_MIN},
      {u"18446744073709551617", kResultOk, 1},  // wraps in 64 bits
      {std::u16string(400, u' ') + u"12", kResultOk, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    int64_t out = 99;
    EXPECT_EQ(make(c.text)->getIntValue(out), c.result);
    EXPECT_EQ(out, c.value);
  }
}

// The prefix "0x" is optional and both letter cases are read. Sixteen digits fill all 64 bits, so
// "FFFFFFFFFFFFFFFF" is the pattern of -1. A minus sign is accepted too.
TEST_F(StringFormatterTest, GetHexValue) {
  static const struct {
    std::u16string text;
    tresult result;
    int64_t value;
  } cases[] = {
      {u"ff", kResultOk, 255}, {u"0xFF", kResultOk, 255}, {u" 1a", kResultOk, 26}, {u"FFFFFFFFFFFFFFFF", kResultOk, -1},
      {u"-1", kResultOk, -1},  {u"xyz", kResultFalse, 0}, {u"", kResultFalse, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    int64_t out = 99;
    EXPECT_EQ(make(c.text)->getHexValue(out), c.result);
    EXPECT_EQ(out, c.value);
  }
}

// The width is a minimum, filled up with zeros: 1234 at width 2 stays whole, and a negative width
// fills nothing. Hex prints the 64-bit pattern in capitals and has no sign, so -1 gives sixteen
// F's. The leading "x" shows that the earlier text is kept.
TEST_F(StringFormatterTest, AppendIntAndHexValues) {
  static const struct {
    bool hex;
    int64_t value;
    int32_t width;
    const char16_t* expected;
  } cases[] = {
      {false, 7, 3, u"x007"},
      {false, -7, 3, u"x-07"},  // the sign counts in the width
      {false, 1234, 2, u"x1234"},
      {false, INT64_MIN, 0, u"x-9223372036854775808"},
      {false, 5, -4, u"x5"},
      {true, 255, 0, u"xFF"},
      {true, 255, 4, u"x00FF"},
      {true, -1, 0, u"xFFFFFFFFFFFFFFFF"},
      {true, INT64_MIN, 0, u"x8000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " width " << c.width);
    PlatformUnicodeString* string = make(u"x");
    tresult result = c.hex ? string->appendHexValue(c.value, c.width) : string->appendIntValue(c.value, c.width);
    EXPECT_EQ(result, kResultOk);
    EXPECT_EQ(textOf(string), c.expected);
  }
}

// The digits are the library's own; they must be the C library's "%0*lld"
// and "%0*llX" for any value and width, negative values and the extremes
// included.
TEST_F(StringFormatterTest, AppendIntAndHexValuesMatchTheCLibrary) {
  std::mt19937_64 random(3);
  for (int round = 0; round < 20000; ++round) {
    int64_t value = static_cast<int64_t>(random());
    // A shift of 0 to 63 bits varies the number of digits. A shift by 64 would be undefined, hence
    // the remainder.
    if (round % 4 == 1) value >>= random() % 64;  // short numbers too
    if (round % 97 == 0) value = round % 2 ? INT64_MIN : INT64_MAX;
    // Widths run from -3 to 26. Even a 64-bit number with its sign takes at most 20 characters, so
    // the widest ones always need padding.
    int32_t width = static_cast<int32_t>(random() % 30) - 3;
    bool hex = round % 2;
    char expected[64];
    // printf takes a negative "*" width as a request to align left and pad with blanks. The
    // library pads nothing in that case, so such widths are compared with the plain form.
    if (width <= 0)
      snprintf(expected, sizeof expected, hex ? "%llX" : "%lld", static_cast<long long>(value));
    else
      snprintf(expected, sizeof expected, hex ? "%0*llX" : "%0*lld", width, static_cast<long long>(value));
    // The fixture keeps the string of each round until the test ends, so raising the number of
    // rounds also raises the memory in use.
    PlatformUnicodeString* string = make(u"");
    tresult result = hex ? string->appendHexValue(value, width) : string->appendIntValue(value, width);
    ASSERT_EQ(result, kResultOk);
    ASSERT_EQ(textOf(string), std::u16string(expected, expected + strlen(expected)))
        << value << " width " << width << (hex ? " hex" : "");
  }
}

// A buffer of 256 holds 255 characters and the NUL, so 255 is the widest field that fits. Wider
// ones give kResultFalse, and nothing is appended, not even a part of the field.
TEST_F(StringFormatterTest, WidthsBeyondTheBufferAreRefusedWithoutWriting) {
  for (int32_t width : {255, 256, 1000, INT32_MAX}) {
    SCOPED_TRACE(width);
    PlatformUnicodeString* string = make(u"x");
    // At width 255 both calls succeed, which is why the text below holds the padded 1 twice.
    EXPECT_EQ(string->appendIntValue(1, width), width == 255 ? kResultOk : kResultFalse);
    EXPECT_EQ(string->appendHexValue(1, width), width == 255 ? kResultOk : kResultFalse);
    if (width == 255)
      EXPECT_EQ(textOf(string), u"x" + std::u16string(254, u'0') + u"1" + std::u16string(254, u'0') + u"1");
    else
      EXPECT_EQ(textOf(string), u"x");
  }
}

TEST_F(StringFormatterTest, AppendFloatValue) {
  static const struct {
    double value;
    // A negative precision selects a general form with many significant digits and no zeros added
    // at the end, and with an exponent for very large values. It shows what the double really
    // holds, so 0.1 does not print as "0.1". Precision 0 prints no decimal point.
    int32_t precision;
    const char16_t* expected;
  } cases[] = {
      {2.5, 0, u"3"},
      {-2.5, 0, u"-3"},
      {1.005, 2, u"1.00"},  // 1.005 * 100 is 100.49999999999999
      {0.125, 2, u"0.13"},  // half away from zero, not to even
      {1.0, 3, u"1.000"},
      {0.1, -1, u"0.1000000000000000055511151231257827021181583404541"},
      {1e300, -1, u"1.0000000000000000525047602552044202487044685811082e+300"},
      {1.0 / 0.0, 2, u"inf"},
      {-1.0 / 0.0, 0, u"-inf"},
      // Below 15 decimals the half-away-from-zero step decides; its digits
      // are those of the rounded value, whatever the magnitude.
      {2.675, 2, u"2.68"},  // 2.675 * 100 is 267.5 in double arithmetic
      {-0.001, 2, u"-0.00"},
      {9.999999999999999, 14, u"10.00000000000000"},
      {123.456, 13, u"123.4560000000000"},
      {1e20, 8, u"100000000000000000000.00000000"},
      {4503599627370497.0, 0, u"4503599627370497"},  // 2^52 + 1: nothing left to round
      // From 15 decimals on: the correctly rounded digits, as "%.*f" prints them.
      {1.0, 15, u"1.000000000000000"},
      {1.0, 17, u"1.00000000000000000"},
      {-1.5, 16, u"-1.5000000000000000"},
      {2.675, 16, u"2.6749999999999998"},
      {0.1, 20, u"0.10000000000000000555"},
      {1.0 / 3.0, 17, u"0.33333333333333331"},
      {123.456, 15, u"123.456000000000003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " precision " << c.precision);
    PlatformUnicodeString* string = make(u"");
    EXPECT_EQ(string->appendFloatValue(c.value, c.precision), kResultOk);
    EXPECT_EQ(textOf(string), c.expected);
  }
  PlatformUnicodeString* zeros = make(u"");
  // "0." and 250 zeros are 252 characters, which still fits below the limit of 255.
  ASSERT_EQ(zeros->appendFloatValue(0.0, 250), kResultOk);
  EXPECT_EQ(textOf(zeros), u"0." + std::u16string(250, u'0'));
  PlatformUnicodeString* large = make(u"");
  ASSERT_EQ(large->appendFloatValue(1e100, 5), kResultOk);
  // 1e100 has no exact double, so only the first digits are compared. The length is 101 digits, a
  // point and five decimals.
  EXPECT_EQ(textOf(large).substr(0, 6), u"100000");
  EXPECT_EQ(textOf(large).size(), 101u + 6u);
}

// The limit applies to the finished text, not to the precision alone: 1e300 with precision 0 is
// too long, while with precision -1 it fits in the test above because it prints with an exponent.
TEST_F(StringFormatterTest, FloatTooLongForTheBufferIsRefusedWithoutWriting) {
  static const struct {
    double value;
    int32_t precision;
  } cases[] = {
      {0.1, 400},  // precision 400: 402 characters
      {0.1, 254},  // "0." and 254 decimals: one more than fits
      {1.0, INT32_MAX},
      {1e300, 0},  // the fixed-point form of a large value: 301 digits
      {-1.7976931348623157e308, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " precision " << c.precision);
    PlatformUnicodeString* string = make(u"x");
    EXPECT_EQ(string->appendFloatValue(c.value, c.precision), kResultFalse);
    EXPECT_EQ(textOf(string), u"x");
  }
}

TEST_F(StringFormatterTest, NumbersUseADecimalPointWhateverTheHostLocale) {
  // A host that sets a locale with a decimal comma. Where none is
  // installed, one is compiled from the system's locale sources.
  auto setCommaLocale = [] {
    // glibc's names, then the C run-time's on Windows.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE"}) {
      const char* set = setlocale(LC_NUMERIC, name);
      if (set && localeconv()->decimal_point[0] == ',') return set;
    }
    return static_cast<const char*>(nullptr);
  };
  const char* set = setCommaLocale();
#if !defined(_WIN32)  // glibc's locale compiler
  if (!set) {
    std::string dir = testing::TempDir() + "ryxtext-locales";
    std::string command =
        "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (system(command.c_str()) == 0 && setenv("LOCPATH", dir.c_str(), 1) == 0) set = setCommaLocale();
  }
#endif
  if (!set) {
    setlocale(LC_NUMERIC, "C");
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  PlatformUnicodeString* string = make(u"");
  EXPECT_EQ(string->appendFloatValue(3.25, 2), kResultOk);
  EXPECT_EQ(string->appendFloatValue(0.5, -1), kResultOk);
  double out = 0;
  tresult read = make(u"1.5")->getFloatValue(out);
  setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(textOf(string), u"3.250.5") << set;
  EXPECT_EQ(read, kResultOk);
  EXPECT_EQ(out, 1.5);
}

// A placeholder is "%", an optional type name and, in parentheses, an argument number counted from
// 1. After a colon comes a width for int and hex or a precision for floats. Without a name the
// argument's own type decides. A float under "%i" is cut toward zero, so -7.9 gives -7.
TEST_F(StringFormatterTest, AppendFormat) {
  PlatformUnicodeString* a = make(u"a");
  Variant args[] = {stringArg(a), intArg(5), floatArg(2.5), floatArg(-7.9), intArg(255)};
  static const struct {
    const char16_t* format;
    tresult result;
    const char16_t* expected;  // the text after "x"
  } cases[] = {
      {u"%(1) of %int(2:3)", kResultOk, u"a of 005"},
      {u"100%%", kResultOk, u"100%"},
      {u"%(3)|%f(3:2)|%i(3)|%i(4)|%x(5:4)|%hex(2)", kResultOk, u"2.5|2.50|2|-7|00FF|5"},
      {u"%s(2)|%string(1)", kResultOk, u"|a"},  // a number for %s: nothing
      {u"%(1abc)", kResultOk, u"a"},            // anything up to ")" is skipped
      {u"%( 2)", kResultOk, u"5"},              // the number is read as atoi reads it
      {u"%(3)", kResultOk, u"2.5"},
      {u"%(6)", kResultFalse, u""},  // beyond the arguments
      {u"%(0)", kResultFalse, u""},
      {u"%()", kResultFalse, u""},
      {u"%(-1)", kResultFalse, u""},
      {u"%(99999999999999999999)", kResultFalse, u""},  // saturates, no overflow
      {u"50% off", kResultFalse, u""},                  // no "(" after the "%"
      {u"%(1", kResultFalse, u""},                      // no ")"
      {u"abc%", kResultFalse, u""},
      {u"%int(2:1000)", kResultFalse, u""},  // a width the buffer cannot hold
      {u"", kResultFalse, u""},              // an empty format has no chars
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.format).size());
    PlatformUnicodeString* string = make(u"x");
    PlatformUnicodeString* format = make(c.format);
    EXPECT_EQ(string->appendFormat(format, args, 5), c.result)
        << std::string(c.format, c.format + std::u16string(c.format).size());
    // A failed call must leave just the "x". In "abc%" the first three units are good, so output
    // has to be held back until the whole format has been read.
    EXPECT_EQ(textOf(string), u"x" + std::u16string(c.expected));
  }
}

TEST_F(StringFormatterTest, AppendFormatEdges) {
  PlatformUnicodeString* string = make(u"x");
  // A null format is an invalid argument, while an empty format or a placeholder that nothing can
  // fill gives kResultFalse.
  EXPECT_EQ(string->appendFormat(nullptr, nullptr, 0), kInvalidArgument);
  EXPECT_EQ(string->appendFormat(make(u""), nullptr, 0), kResultFalse) << "a format without chars";
  // The count claims three arguments but the array is null, so the pointer has to be checked as
  // well as the index.
  EXPECT_EQ(string->appendFormat(make(u"%(1)"), nullptr, 3), kResultFalse) << "no argument array";
  // An object or empty variant under an automatic placeholder prints
  // nothing and the template goes on.
  Variant args[2];
  args[0].type = kVariantEmpty;
  args[0].intValue = 0;
  args[1].type = kVariantObject;
  args[1].object = string->asUnknown();
  EXPECT_EQ(string->appendFormat(make(u"[%(1)%(2)]"), args, 2), kResultOk);
  EXPECT_EQ(textOf(string), u"x[]");
  // Long literal runs pass the 256-unit batches whole.
  std::u16string longText;
  for (int i = 0; i < 1000; ++i) longText += static_cast<char16_t>(u'a' + i % 26);
  PlatformUnicodeString* target = make(u"");
  Variant number = intArg(42);
  // 1000 units are three full batches and 232 more. That remainder must be written out before the
  // "42", or the number would land ahead of it.
  EXPECT_EQ(target->appendFormat(make(longText + u"%(1)" + longText), &number, 1), kResultOk);
  EXPECT_EQ(textOf(target), longText + u"42" + longText);
  // The format may be the string itself: it is read before the string changes.
  PlatformUnicodeString* self = make(u"ab%%");
  EXPECT_EQ(self->appendFormat(self, nullptr, 0), kResultOk);
  EXPECT_EQ(textOf(self), u"ab%%ab%");
}

// String arguments are copied whole, up to their NUL: the target itself
// (its text before the call), one longer than the units kept in place, and
// one of another implementation, which has no text to give. The result is
// appended in one step, so the block is the one that append gives the
// whole text.
TEST_F(StringFormatterTest, AppendFormatStringArguments) {
  // Longer than a 256-unit batch, so this argument cannot pass through in one piece of that size.
  std::u16string longText(700, u'q');
  PlatformUnicodeString* inner = make(u"inner");
  testing_support::ForeignString foreign(inner);
  static const struct {
    const char16_t* format;
    const char16_t* expected;  // the text after "x", with L for the long text
  } cases[] = {
      {u"[%(1)]", u"[x]"}, {u"<%(1)%(1)>", u"<xx>"},   {u"%(2)|%(2)", u"L|L"},
      {u"(%(3))", u"()"},  {u"%(1)%(2)%i(4)", u"xL7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::u16string(c.format).size());
    PlatformUnicodeString* string = make(u"x");
    // The first argument is the target itself. Both uses in "<%(1)%(1)>" must give the old "x",
    // not what the call has put together so far.
    Variant args[] = {stringArg(string), stringArg(make(longText)), stringArg(inner), intArg(7)};
    // Swaps in the foreign wrapper for the string it wraps, so "inner" must not appear and
    // "(%(3))" gives "()".
    args[2].string = &foreign;
    ASSERT_EQ(string->appendFormat(make(c.format), args, 4), kResultOk);
    std::u16string expected = u"x";
    for (const char16_t* unit = c.expected; *unit; ++unit)
      expected += *unit == u'L' ? longText : std::u16string(1, *unit);
    EXPECT_EQ(textOf(string), expected);
    PlatformUnicodeString* appended = make(u"x");
    // Skips the "x" that the string already holds. One append of the rest gives the block that the
    // formatted string is measured against.
    ASSERT_EQ(appended->append(expected.c_str() + 1, -1), kResultOk);
    EXPECT_EQ(string->capacity(), appended->capacity());
  }
}

// Converting a double outside the range of int64 is undefined in C++, so the value has to be
// limited before the cast. The third argument is not a number, is neither above nor below the
// range, and prints as 0.
TEST_F(StringFormatterTest, FloatArgumentsBeyondInt64AreClampedForIntPlaceholders) {
  Variant args[] = {floatArg(1e30), floatArg(-1e30), floatArg(0.0 / 0.0)};
  PlatformUnicodeString* string = make(u"");
  EXPECT_EQ(string->appendFormat(make(u"%i(1) %i(2) %i(3)"), args, 3), kResultOk);
  EXPECT_EQ(textOf(string), u"9223372036854775807 -9223372036854775808 0");
}

// Reads the text by the pattern and returns how many variants it filled. A word ends at the space,
// so " def" is left over, which is no failure.
TEST_F(StringFormatterTest, ScanFormat) {
  PlatformUnicodeString* text = make(u"42,abc def");
  Variant args[3];
  for (Variant& arg : args) {
    // Starts each variant with a type and value that the scan must replace, which also shows that
    // the third one is not touched.
    arg.type = kVariantFloat;
    arg.floatValue = 9.0;  // poison
  }
  EXPECT_EQ(text->scanFormat(make(u"%i(1),%s(2)"), args, 3), 2);
  EXPECT_EQ(args[0].type, kVariantInt);
  EXPECT_EQ(args[0].intValue, 42);
  // The shared flag marks a string that the variant holds a reference to, unlike the borrowed ones
  // from stringArg. Whoever receives the variant has to clear it.
  EXPECT_EQ(args[1].type, kVariantString | kVariantShared);
  EXPECT_EQ(textOf(args[1].string), u"abc");
  // retain returns the new count: one reference for the variant and one for this call. The release
  // that follows restores the balance.
  EXPECT_EQ(args[1].string->retain(), 2u) << "the variant holds the only reference";
  args[1].string->release();
  EXPECT_EQ(args[2].type, kVariantFloat) << "untouched";
  args[1].clear();

  Variant one[1];
  one[0].type = kVariantEmpty;
  // The scan stops at the "x", which is no number, so it never gets to the second placeholder, for
  // which the array has no room.
  EXPECT_EQ(make(u"x,abc")->scanFormat(make(u"%i(1),%s(2)"), one, 1), 0);
  EXPECT_EQ(make(u"")->scanFormat(make(u"%i(1)"), one, 1), 0);
  EXPECT_EQ(text->scanFormat(nullptr, one, 1), 0);
  EXPECT_EQ(text->scanFormat(make(u"%i(1)"), nullptr, 1), 0);
}

// Each row scans one variant. For a string the number after the colon is the most units to take:
// "%s(1:3)def" takes "abc" and leaves "def" to match the literal. A word may be empty and still
// counts as filled, while a number needs at least a digit or a sign.
TEST_F(StringFormatterTest, ScanFormatReadsEachType) {
  static const struct {
    const char16_t* text;
    const char16_t* format;
    int32_t filled;
    int16_t type;
    int64_t intValue;
    double floatValue;
    const char16_t* stringValue;
  } cases[] = {
      {u"-17rest", u"%(1)", 1, kVariantInt, -17, 0, nullptr},
      {u"+", u"%i(1)", 1, kVariantInt, 0, 0, nullptr},  // a lone sign reads as 0
      {u"ff;", u"%x(1);", 1, kVariantInt, 255, 0, nullptr},
      {u"-1E3.", u"%f(1).", 1, kVariantFloat, 0, -1000.0, nullptr},  // "." was taken by the float
      {u"2.5e1", u"%float(1)", 1, kVariantFloat, 0, 25.0, nullptr},
      {u"abcdef", u"%s(1:3)def", 1, kVariantString | kVariantShared, 0, 0, u"abc"},
      {u" x", u"%s(1)", 1, kVariantString | kVariantShared, 0, 0, u""},
      {u"x", u"%i(1)", 0, kVariantEmpty, 0, 0, nullptr},  // nothing taken: cleared, not filled
      {u"a%b", u"a%%b", 0, kVariantEmpty, 0, 0, nullptr},
      // A number beyond its type's range does not fit: not filled (the C
      // library would hand back a saturated value).
      {u"9223372036854775807", u"%i(1)", 1, kVariantInt, INT64_MAX, 0, nullptr},
      {u"-9223372036854775808", u"%i(1)", 1, kVariantInt, INT64_MIN, 0, nullptr},
      {u"9223372036854775808", u"%i(1)", 0, kVariantEmpty, 0, 0, nullptr},
      {u"-9223372036854775809", u"%(1)", 0, kVariantEmpty, 0, 0, nullptr},
      {u"99999999999999999999999", u"%int(1)", 0, kVariantEmpty, 0, 0, nullptr},
      {u"ffffffffffffffff", u"%x(1)", 1, kVariantInt, -1, 0, nullptr},
      {u"10000000000000000", u"%x(1)", 0, kVariantEmpty, 0, 0, nullptr},
      {u"1e309", u"%f(1)", 0, kVariantEmpty, 0, 0, nullptr},
      {u"-1e309", u"%f(1)", 0, kVariantEmpty, 0, 0, nullptr},
      {u"1e-400", u"%f(1)", 0, kVariantEmpty, 0, 0, nullptr},
      {u"1e308", u"%f(1)", 1, kVariantFloat, 0, 1e308, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    Variant arg;
    arg.type = kVariantFloat;
    arg.floatValue = 9.0;
    // The format "a%%b" has no placeholder and leaves the variant as it was, so it can end as
    // empty only if it began so. The filled rows start as a float instead, to show that type and
    // value are replaced.
    if (c.type == kVariantEmpty) {
      arg.type = kVariantEmpty;
      arg.intValue = 0;
    }
    EXPECT_EQ(make(c.text)->scanFormat(make(c.format), &arg, 1), c.filled);
    EXPECT_EQ(arg.type, c.type);
    // Only the member that goes with the type is compared. The zeros in the other columns are just
    // fillers.
    if (c.type == kVariantInt) {
      EXPECT_EQ(arg.intValue, c.intValue);
    }
    if (c.type == kVariantFloat) {
      EXPECT_EQ(arg.floatValue, c.floatValue);
    }
    if (c.stringValue) {
      EXPECT_EQ(textOf(arg.string), c.stringValue);
    }
    arg.clear();
  }
}

// The number has 300 digits before the point, more than a 256-character buffer takes. Cut there,
// it would still read as a valid number, but one many powers of ten too small.
TEST_F(StringFormatterTest, ScanFormatNumbersLongerThanTheBuffer) {
  std::u16string digits = u"1" + std::u16string(299, u'0');
  Variant arg;
  arg.type = kVariantEmpty;
  EXPECT_EQ(make(digits + u".5!")->scanFormat(make(u"%f(1)!"), &arg, 1), 1);
  EXPECT_EQ(arg.type, kVariantFloat);
  // Allows for a difference of a few units in the last place.
  EXPECT_DOUBLE_EQ(arg.floatValue, 1e299);
  std::u16string longWord(1000, u'w');
  EXPECT_EQ(make(longWord)->scanFormat(make(u"%s(1)"), &arg, 1), 1);
  EXPECT_EQ(textOf(arg.string), longWord);
  arg.clear();
}

// Filling a variant that already holds a shared string must first give up that reference, or the
// string would never be freed.
TEST_F(StringFormatterTest, ScanFormatReleasesAHeldString) {
  PlatformUnicodeString* held = make(u"held");
  held->retain();  // the variant's reference
  Variant arg;
  arg.type = kVariantString | kVariantShared;
  arg.string = held;
  EXPECT_EQ(make(u"5")->scanFormat(make(u"%(1)"), &arg, 1), 1);
  // The fixture's reference and this new one make 2. A count of 3 would mean that the scan had
  // overwritten the pointer without releasing it.
  EXPECT_EQ(held->retain(), 2u) << "the variant's reference was released";
  held->release();
}

// The parser alone.

struct RecordingSink final : TemplateSink {
  // Narrowing is enough because the literals in these formats are ASCII. Returning true tells the
  // parser to go on.
  bool putChar(char16_t unit) override {
    log += static_cast<char>(unit);
    return true;
  }
  // Logs type, index and width. The index is already counted from 0, and -1 stands for no type
  // name, no readable number or no width. In the table below, 0 is int, 1 hex, 2 float and 3
  // string.
  bool putArgument(const Placeholder& p) override {
    log += "{" + std::to_string(p.type) + "," + std::to_string(p.index) + "," + std::to_string(p.width) + "}";
    return true;
  }
  std::string log;
};

// Names must match whole and in lower case; "%Int" and "%integer" count as no name and are not
// errors. U+0100 has a zero low byte, so a name narrowed to bytes would be misread. Numbers too
// large stop at 2147483647.
TEST(TemplateParserTest, PlaceholdersAndLiterals) {
  static const struct {
    const char16_t* text;
    bool parsed;
    const char* log;
  } cases[] = {
      {u"a%%b", true, "a%b"},
      {u"%(1)", true, "{-1,0,-1}"},
      {u"%int(2:3)", true, "{0,1,3}"},
      {u"%i(1)%s(2)%string(3)%x(4)%hex(5)%f(6)%float(7)", true,
       "{0,0,-1}{3,1,-1}{3,2,-1}{1,3,-1}{1,4,-1}{2,5,-1}{2,6,-1}"},
      {u"%Int(1)%integer(1)%(1:)%(1:x)", true, "{-1,0,-1}{-1,0,-1}{-1,0,-1}{-1,0,-1}"},
      {u"%\u0100s(1)", true, "{-1,0,-1}"},
      {u"%(x)", true, "{-1,-1,-1}"},
      {u"%(3:99999999999)", true, "{-1,2,2147483647}"},
      {u"%(", false, ""},
      {u"x%", false, "x"},
      {u"x%int", false, "x"},
      {u"ab%(2", false, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    RecordingSink sink;
    EXPECT_EQ(parseTemplate(c.text, sink), c.parsed);
    // The log is compared after failures too: "ab%(2" has delivered "ab" before the error shows. A
    // sink must therefore not treat what it received as final until parseTemplate returns true.
    EXPECT_EQ(sink.log, c.log);
  }
}

// A sink can end the parse from either method. The caller sees the same false as for a malformed
// template, so a sink that needs to tell them apart has to remember its own refusal.
TEST(TemplateParserTest, AFalseSinkStopsTheParse) {
  struct StopAtB final : TemplateSink {
    bool putChar(char16_t unit) override { return unit != u'b'; }
    bool putArgument(const Placeholder&) override { return false; }
  } sink;
  EXPECT_FALSE(parseTemplate(u"ab", sink));
  // The "a" is accepted and the placeholder is well formed, so the false can only come from
  // putArgument.
  EXPECT_FALSE(parseTemplate(u"a%(1)", sink));
  EXPECT_TRUE(parseTemplate(u"aaa", sink));
}

}  // namespace
}  // namespace ryx
