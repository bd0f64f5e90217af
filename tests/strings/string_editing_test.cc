#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "core/ref_ptr.h"
#include "strings/foreign_string.h"
#include "strings/unicode_string.h"
#include "support/platform_rules.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::ForeignString;
using testing_support::makeString;
using testing_support::textOf;

// For traces: the units as bytes (non-ASCII units come out garbled).
std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The result of internalString is dereferenced unchecked, so pass only strings that makeString
// built, not a ForeignString. The capacity is in bytes, not in UTF-16 units.
int32_t capacityOf(IString* string) { return internalString(string)->capacity(); }

// A count is an upper limit, because the source's NUL ends the copy sooner: count 5 with "x"
// appends one unit. A count of -1 copies up to the NUL. A null source and a count of 0 both
// succeed and change nothing.
TEST(StringAppendTest, AppendsUpToCountOrTheNul) {
  static const struct {
    // Null builds a string without any text block, so append has to create the first one.
    const char16_t* start;
    const char16_t* chars;
    int32_t count;
    const char16_t* expected;
  } cases[] = {
      {u"ab", u"xyz", 2, u"abxy"},
      {u"ab", u"x", 5, u"abx"},
      {u"ab", u"xyz", -1, u"abxyz"},
      {u"ab", u"xyz", 0, u"ab"},
      {u"ab", u"", 3, u"ab"},
      {u"ab", nullptr, 3, u"ab"},
      {nullptr, u"xyz", 10, u"xyz"},  // an empty string assigns
      {nullptr, u"xyz", 2, u"xy"},
      // The block is sized for the units that exist, so a huge count that
      // the source ends long before is no reason to fail.
      {u"ab", u"x", INT32_MAX, u"abx"},
      {nullptr, u"x", INT32_MAX, u"x"},
      {nullptr, u"xyz", 0, u""},  // nothing to assign, and nothing to crash on
  };
  for (const auto& c : cases) {
    // A failed EXPECT does not end the loop, so the trace is what ties a failure message to its
    // row.
    SCOPED_TRACE(testing::Message() << "count " << c.count);
    RefPtr<IString> string = makeString(c.start);
    EXPECT_EQ(string->append(c.chars, c.count), kResultOk);
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
}

TEST(StringAppendTest, GrowsInStepsOf32Bytes) {
  RefPtr<IString> string = makeString(u"0123456789abcd");  // 30 bytes with the NUL
  EXPECT_EQ(capacityOf(string.get()), 32);
  // Fifteen units and the NUL need exactly 32 bytes, yet the block goes on to 64. A request that
  // would fill a block to its last byte takes the next step.
  EXPECT_EQ(string->append(u"e", 1), kResultOk);
  EXPECT_EQ(capacityOf(string.get()), 64);
  EXPECT_EQ(textOf(string.get()), u"0123456789abcde");
}

TEST(StringAppendTest, OwnTextCanBeAppended) {
  // Growing moves the block the source lies in.
  RefPtr<IString> string = makeString(u"0123456789abcd");
  // This pointer leads into the string's own block and is good only until the first append, which
  // may replace that block.
  const char16_t* own = *string->getTextPointer();
  // The source is the last four units, "abcd". The result has 18 units and needs 38 bytes with its
  // NUL, more than the 32 at hand, so the old block must stay readable until the units are copied.
  EXPECT_EQ(string->append(own + 10, -1), kResultOk);
  EXPECT_EQ(textOf(string.get()), u"0123456789abcdabcd");
  // The 18 units become 36, which outgrows the block again. The length has to be taken before the
  // copy starts, since the copy overwrites the NUL that marks the end of the source.
  EXPECT_EQ(string->appendString(string.get()), kResultOk);
  EXPECT_EQ(textOf(string.get()), u"0123456789abcdabcd0123456789abcdabcd");
}

// An argument without usable text is a successful no-op for appendString. The insert test below
// expects kInvalidArgument for null and foreign arguments instead, so the two calls must not share
// one argument check.
TEST(StringAppendStringTest, IgnoresNullAndForeign) {
  RefPtr<IString> string = makeString(u"ab");
  RefPtr<IString> other = makeString(u"cd");
  RefPtr<IString> never = makeString(nullptr);
  // It wraps the string that holds "cd", and that text must not show up in the first comparison
  // below.
  ForeignString foreign(other.get());
  EXPECT_EQ(string->appendString(nullptr), kResultOk);
  EXPECT_EQ(string->appendString(&foreign), kResultOk);
  EXPECT_EQ(string->appendString(never.get()), kResultOk);
  EXPECT_EQ(textOf(string.get()), u"ab");
  EXPECT_EQ(string->appendString(other.get()), kResultOk);
  EXPECT_EQ(textOf(string.get()), u"abcd");
}

TEST(StringAppendCStringTest, ConvertsFromEachEncoding) {
  static const struct {
    TextEncoding encoding;
    const char* text;
    int32_t length;
    std::u16string expected;  // after "x"
  } cases[] = {
      {kEncodingAscii, "abc", -1, u"xabc"},
      {kEncodingAscii, "abc", 2, u"xab"},
      {kEncodingAscii, "a\xe9", -1, u"xa\uffe9"},  // widened as a signed byte
      {kEncodingUtf8, "\xc3\xa9", -1, u"x\u00e9"},
      {kEncodingUtf8, "\xc3\xa9z", 2, u"x\u00e9"},
      {kEncodingUtf8, "\xf0\x9f\x98\x80", -1, u"x\U0001F600"},
      {kEncodingUtf8, "a\xffz", -1, u"xa\ufffdz"},  // malformed: U+FFFD
      {kEncodingUtf8, "abc", -5, u"xabc"},          // any negative length: up to the NUL
      {kEncodingLatin1, "\xe9", -1, u"x\u00e9"},
      {kEncodingAnsi, "\x80", -1, u"x\u20ac"},
      {kEncodingCp437, "\x82", -1, u"x\u00e9"},
      {kEncodingMacRoman, "\x8e", -1, u"x\u00e9"},
      {kEncodingShiftJis, "\x93\xfa\x96\x7b", -1, u"x\u65e5\u672c"},
      {kEncodingSystem, testing_support::systemAcuteE(), -1, u"x\u00e9"},
      {kEncodingUtf8, "", -1, u"x"},
      {kEncodingUtf8, "abc", 0, u"x"},
      {kEncodingUtf16LE, "", -1, u"x"},  // nothing to append: not even the encoding is looked at
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RefPtr<IString> string = makeString(u"x");
    EXPECT_EQ(string->appendCString(c.encoding, c.text, c.length), kResultOk);
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
  RefPtr<IString> empty = makeString(nullptr);
  EXPECT_EQ(empty->appendCString(kEncodingUtf8, "\xc3\xa9", -1), kResultOk);
  EXPECT_EQ(textOf(empty.get()), u"\u00e9");
  EXPECT_EQ(empty->appendCString(kEncodingUtf8, nullptr, -1), kResultOk);
}

// The encoding is judged only when there are bytes to convert: kEncodingUtf16LE is refused here
// with "ab" but accepted with an empty text in the table above.
TEST(StringAppendCStringTest, RefusesOtherEncodings) {
  static const TextEncoding refused[] = {kEncodingUtf16LE, kEncodingUtf16BE, kEncodingUnknown, 0x41424344};
  for (TextEncoding encoding : refused) {
    SCOPED_TRACE(encoding);
    RefPtr<IString> string = makeString(u"x");
    EXPECT_EQ(string->appendCString(encoding, "ab", -1), kInvalidArgument);
    // The refusal must come before any change to the text, so a caller can retry with another
    // encoding.
    EXPECT_EQ(textOf(string.get()), u"x");
  }
}

// The first byte says how many bytes of text follow, and no NUL is looked for: a length of 3
// before "abcdef" gives "abc". In UTF-8 it still counts bytes, so a length of 2 gives the one unit
// U+00E9.
TEST(StringAppendPascalStringTest, ReadsTheLengthByte) {
  static const struct {
    TextEncoding encoding;
    // Where hex digits follow the length byte it stands in a literal of its own, because the
    // escape in "\x03abcdef" would swallow the letters too.
    const char* bytes;
    std::u16string expected;
  } cases[] = {
      {kEncodingAscii,
       "\x03"
       "abcdef",
       u"xabc"},
      {kEncodingUtf8, "\x02\xc3\xa9", u"x\u00e9"},
      {kEncodingAscii,
       "\x00"
       "abc",
       u"x"},
  };
  for (const auto& c : cases) {
    // Steps over the length byte, which is not printable and, in the row where it is zero, would
    // leave the trace empty.
    SCOPED_TRACE(c.bytes + 1);
    RefPtr<IString> string = makeString(u"x");
    EXPECT_EQ(string->appendPascalString(c.encoding, reinterpret_cast<const uint8_t*>(c.bytes)), kResultOk);
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
  RefPtr<IString> string = makeString(u"x");
  EXPECT_EQ(string->appendPascalString(kEncodingAscii, nullptr), kResultOk);
  // One byte of text is announced, so there is something to convert and the encoding is refused as
  // in appendCString. The null call before it succeeds, and neither may touch the "x".
  EXPECT_EQ(string->appendPascalString(kEncodingUtf16LE, reinterpret_cast<const uint8_t*>("\x01"
                                                                                          "a")),
            kInvalidArgument);
  EXPECT_EQ(textOf(string.get()), u"x");
}

// Writing and reading must agree on the length byte. The nine units hold three accented letters of
// two UTF-8 bytes each, so 12 bytes of text follow a length byte of 12; storing the number of
// units instead would cut the copy short.
TEST(StringPascalRoundTripTest, WhatToPascalStringWritesAppendsBack) {
  RefPtr<IString> source = makeString(u"na\u00efve \u00e9t\u00e9");
  uint8_t buffer[64];
  // ASSERT rather than EXPECT, because a failed write could leave the buffer uninitialized and the
  // append below would then read a random length.
  ASSERT_EQ(source->toPascalString(kEncodingUtf8, buffer, sizeof buffer), kResultOk);
  RefPtr<IString> copy = makeString(nullptr);
  ASSERT_EQ(copy->appendPascalString(kEncodingUtf8, buffer), kResultOk);
  EXPECT_EQ(textOf(copy.get()), textOf(source.get()));
}

// Counts of zero and below append nothing and still succeed, as do an empty and a null argument.
// Only a result too large to hold is an error.
TEST(StringAppendRepeatedTest, RepeatsAndRefusesOverflow) {
  static const struct {
    const char16_t* start;
    const char16_t* other;  // null: a null argument
    int32_t count;
    const char16_t* expected;
  } cases[] = {
      {u"x", u"ab", 3, u"xababab"}, {u"x", u"ab", 0, u"x"},   {u"x", u"ab", -2, u"x"},
      {u"x", u"", 3, u"x"},         {u"x", nullptr, 3, u"x"}, {nullptr, u"ab", 2, u"abab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.expected));
    RefPtr<IString> string = makeString(c.start);
    // An empty RefPtr yields the null argument, whereas makeString(nullptr) would yield a real
    // string without text. They are separate cases for the call.
    RefPtr<IString> other = c.other ? makeString(c.other) : RefPtr<IString>();
    EXPECT_EQ(string->appendRepeated(other.get(), c.count), kResultOk);
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
  // m * count beyond int32: refused, not wrapped into a small block.
  RefPtr<IString> string = makeString(u"x");
  RefPtr<IString> piece = makeString(u"abc");
  // Three units times 1073741823 is 3221225469, beyond INT32_MAX. The size has to be checked
  // before the multiplication or in a wider type.
  EXPECT_EQ(string->appendRepeated(piece.get(), INT32_MAX / 2), kOutOfMemory);
  // The wrapped product is positive, so a test for a negative size would let it through, and the
  // copies would then run far past a block made for two units.
  EXPECT_EQ(string->appendRepeated(piece.get(), 0x55555556), kOutOfMemory);  // 3 * count wraps to 2
  // Fits in int32 units but not in an int32 byte size: refused as well.
  EXPECT_EQ(string->appendRepeated(piece.get(), 400000000), kOutOfMemory);
  // The last of the three refusals would need 1200000000 units, which is 2400000000 bytes. None of
  // them may have changed the text.
  EXPECT_EQ(textOf(string.get()), u"x");
  // Foreign: ignored. Itself: its text as it was before.
  ForeignString foreign(piece.get());
  EXPECT_EQ(string->appendRepeated(&foreign, 2), kResultOk);
  EXPECT_EQ(textOf(string.get()), u"x");
  RefPtr<IString> self = makeString(u"0123456789ab");
  // Three copies of the old 12 units join the original, 48 in all. Reading the growing string
  // again for each copy would double it each time and end at 96.
  EXPECT_EQ(self->appendRepeated(self.get(), 3), kResultOk);
  EXPECT_EQ(textOf(self.get()), u"0123456789ab0123456789ab0123456789ab0123456789ab");
}

// An index past the end is taken as the end, so 9 in "abc" appends. A negative index changes
// nothing but still succeeds, and a string without text takes the argument whatever the positive
// index.
TEST(StringInsertTest, InsertsAtAnIndex) {
  static const struct {
    const char16_t* start;
    int32_t index;
    const char16_t* other;
    const char16_t* expected;
  } cases[] = {
      {u"abc", 1, u"XY", u"aXYbc"}, {u"abc", 0, u"XY", u"XYabc"},
      {u"abc", 3, u"XY", u"abcXY"}, {u"abc", 9, u"XY", u"abcXY"},
      {u"abc", -1, u"XY", u"abc"},  {u"abc", 1, u"", u"abc"},
      {nullptr, 5, u"XY", u"XY"},   {u"0123456789abcd", 2, u"XY", u"01XY23456789abcd"},  // grows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.expected));
    RefPtr<IString> string = makeString(c.start);
    RefPtr<IString> other = makeString(c.other);
    EXPECT_EQ(string->insert(c.index, other.get()), kResultOk);
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
  RefPtr<IString> string = makeString(u"abc");
  RefPtr<IString> other = makeString(u"XY");
  ForeignString foreign(other.get());
  // A null or foreign argument is an error here even though the index is good, and the text must
  // survive both refusals.
  EXPECT_EQ(string->insert(1, nullptr), kInvalidArgument);
  EXPECT_EQ(string->insert(1, &foreign), kInvalidArgument);
  EXPECT_EQ(textOf(string.get()), u"abc");
}

// The source is also the text being shifted. At index 1 the tail moves up by 14 units, which
// splits the source into "0" below the gap and the rest above it, so a plain copy from the old
// place would read the wrong units. The result of 28 units outgrows the first block as well.
// Indexes 0 and 14 are the ends, where one of the two parts is empty.
TEST(StringInsertTest, OwnTextCanBeInserted) {
  static const struct {
    int32_t index;
    const char16_t* expected;
  } cases[] = {
      {0, u"0123456789abcd0123456789abcd"},
      {1, u"00123456789abcd123456789abcd"},
      {13, u"0123456789abc0123456789abcdd"},
      {14, u"0123456789abcd0123456789abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    RefPtr<IString> string = makeString(u"0123456789abcd");
    EXPECT_EQ(string->insert(c.index, string.get()), kResultOk);
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
}

// The range must lie wholly inside the text: from index 2, a count of 5 removes nothing instead of
// being cut to 2. A count of -1 means up to the end. Each row returns kResultOk, so the result
// code does not tell a caller whether anything went.
TEST(StringRemoveTest, RemovesARangeOrNothing) {
  static const struct {
    // Two rows guard the arithmetic. Index 2 plus INT32_MAX overflows if the sum is formed, and 4
    // - INT32_MIN overflows if the count up to the end is worked out before the index is checked.
    int32_t index;
    int32_t count;
    const char16_t* expected;
  } cases[] = {
      {1, -1, u"a"},           {2, 5, u"abcd"},          {0, 2, u"cd"},
      {1, 2, u"ad"},           {3, 1, u"abc"},           {0, 4, u""},
      {0, 0, u"abcd"},         {-1, 2, u"abcd"},         {4, -1, u"abcd"},
      {2, INT32_MAX, u"abcd"}, {INT32_MIN, -1, u"abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " count " << c.count);
    RefPtr<IString> string = makeString(u"abcd");
    int32_t capacity = capacityOf(string.get());
    EXPECT_EQ(string->remove(c.index, c.count), kResultOk);
    EXPECT_EQ(textOf(string.get()), c.expected);
    EXPECT_EQ(capacityOf(string.get()), capacity);  // never shrunk
  }
  RefPtr<IString> empty = makeString(nullptr);
  EXPECT_EQ(empty->remove(0, -1), kResultOk);
}

// The new length must be strictly less than the old one: 3 is refused for "abc", although the text
// would be the same. Unlike remove, truncate reports a request it does not carry out.
TEST(StringTruncateTest, CutsOnlyShorter) {
  static const struct {
    int32_t length;
    tresult result;
    const char16_t* expected;
  } cases[] = {
      {3, kInvalidArgument, u"abc"}, {4, kInvalidArgument, u"abc"}, {-1, kInvalidArgument, u"abc"},
      {2, kResultOk, u"ab"},         {0, kResultOk, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    RefPtr<IString> string = makeString(u"abc");
    EXPECT_EQ(string->truncate(c.length), c.result);
    EXPECT_EQ(textOf(string.get()), c.expected);
    // The first block has 32 bytes for the 8 that "abc" and its NUL need, and neither a cut nor a
    // refusal changes it.
    EXPECT_EQ(capacityOf(string.get()), 32);
  }
  // The length is already 0, so 0 is not shorter and is refused.
  EXPECT_EQ(makeString(nullptr)->truncate(0), kInvalidArgument);
}

// Four characters count as whitespace here. Vertical tab, form feed and the no-break space stay,
// so a library test such as iswspace would strip too much. Blanks between other characters stay as
// well.
TEST(StringTrimWhitespaceTest, StripsTabNewlineReturnAndSpace) {
  static const struct {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"\t a b \r\n", u"a b"}, {u"\v a", u"\v a"}, {u"a\f", u"a\f"},
      {u"\u00a0a", u"\u00a0a"}, {u" \t\r\n", u""},  {u"abc", u"abc"},
      {u"  abc", u"abc"},       {u"abc  ", u"abc"}, {u"x", u"x"},
      {u" x ", u"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.expected));
    RefPtr<IString> string = makeString(c.text);
    // The text must still begin at this address after the trim, so dropping leading blanks means
    // moving the remaining units down within the block.
    const char16_t* block = *string->getTextPointer();
    string->trimWhitespace();
    EXPECT_EQ(textOf(string.get()), c.expected);
    EXPECT_EQ(*string->getTextPointer(), block);  // the block is kept, even when all goes
  }
  RefPtr<IString> empty = makeString(nullptr);
  empty->trimWhitespace();
  // Trimming a string without text must not give it a block.
  EXPECT_EQ(*empty->getTextPointer(), nullptr);
}

// Each unit maps to at most one unit, so no block has to grow. Sharp s therefore stays as it is in
// upper case instead of becoming "SS".
TEST(StringCaseTest, MapsInPlaceWithoutChangingTheLength) {
  static const struct {
    const char16_t* text;
    const char16_t* upper;
    const char16_t* lower;
    const char16_t* capitalized;
  } cases[] = {
      {u"hello world-wide", u"HELLO WORLD-WIDE", u"hello world-wide", u"Hello World-Wide"},
      {u"\u00e9lan vital", u"\u00c9LAN VITAL", u"\u00e9lan vital", u"\u00c9lan Vital"},
      {u"stra\u00dfe", u"STRA\u00dfE", u"stra\u00dfe", u"Stra\u00dfe"},  // no one-to-one upper case of sharp s
      {u"ABC def", u"ABC DEF", u"abc def", u"ABC Def"},
      {u"3rd o'neil", u"3RD O'NEIL", u"3rd o'neil", u"3Rd O'Neil"},  // a digit is not a letter
      {u"\U0001F600a", u"\U0001F600A", u"\U0001F600a", u"\U0001F600A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.upper));
    RefPtr<IString> upper = makeString(c.text);
    upper->toUppercase();
    EXPECT_EQ(textOf(upper.get()), c.upper);
    // Starts from the upper-case text, not the original, so that lowering has work to do in each
    // row.
    RefPtr<IString> lower = makeString(c.upper);
    lower->toLowercase();
    EXPECT_EQ(textOf(lower.get()), c.lower);
    RefPtr<IString> capitalized = makeString(c.text);
    // Raises a letter that does not follow another letter and leaves the rest alone: "ABC def"
    // becomes "ABC Def", not "Abc Def". The apostrophe and the hyphen end a word just as a space
    // does.
    capitalized->capitalize();
    EXPECT_EQ(textOf(capitalized.get()), c.capitalized);
  }
  RefPtr<IString> empty = makeString(nullptr);
  empty->toUppercase();
  empty->toLowercase();
  empty->capitalize();
  EXPECT_EQ(*empty->getTextPointer(), nullptr);
}

// Matches are taken from left to right and do not overlap: in "aaa" the first two units match
// "aa", the scan goes on behind them, and the last "a" remains. The replacement may be longer,
// shorter or empty.
TEST(StringReplaceTest, ReplacesEveryMatch) {
  static const struct {
    const char16_t* text;
    const char16_t* search;
    const char16_t* replacement;
    int32_t flags;
    int32_t expectedCount;
    const char16_t* expected;
  } cases[] = {
      {u"aaaa", u"aa", u"b", 0, 2, u"bb"},
      {u"aaa", u"aa", u"b", 0, 1, u"ba"},
      {u"xyz", u"aa", u"b", 0, 0, u"xyz"},
      {u"aXa", u"A", u"", kIgnoreCase, 2, u"X"},
      {u"aXa", u"A", u"", 0, 0, u"aXa"},
      {u"a.b.c", u".", u"--", 0, 2, u"a--b--c"},
      {u"abc", u"abc", u"", 0, 1, u""},
      {u"abc", u"abc", u"xyz", 0, 1, u"xyz"},
      {u"caf\u00e9 caf\u00e9", u"\u00e9", u"e", 0, 2, u"cafe cafe"},
      {u"caf\u00e9 CAF\u00c9", u"caf\u00e9", u"tea", kIgnoreCase, 2, u"tea tea"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.search));
    RefPtr<IString> string = makeString(c.text);
    RefPtr<IString> search = makeString(c.search);
    RefPtr<IString> replacement = makeString(c.replacement);
    // The return value is the number of replacements, not a result code, so 0 covers both no match
    // and unusable arguments.
    EXPECT_EQ(string->replace(search.get(), replacement.get(), c.flags), c.expectedCount);
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
}

TEST(StringReplaceTest, ArgumentsThatGiveNothing) {
  RefPtr<IString> string = makeString(u"abc");
  RefPtr<IString> b = makeString(u"b");
  RefPtr<IString> empty = makeString(nullptr);
  ForeignString foreign(b.get());
  EXPECT_EQ(string->replace(nullptr, b.get(), 0), 0);
  // A null replacement stops the call, while a foreign one, further down, deletes the matches. The
  // two must be told apart.
  EXPECT_EQ(string->replace(b.get(), nullptr, 0), 0);
  // A search without text would match at each position without moving on, so it has to be turned
  // away before the scan.
  EXPECT_EQ(string->replace(empty.get(), b.get(), 0), 0);
  EXPECT_EQ(string->replace(&foreign, empty.get(), 0), 0);  // a foreign search has no text
  EXPECT_EQ(empty->replace(b.get(), b.get(), 0), 0);
  EXPECT_EQ(textOf(string.get()), u"abc");
  // A foreign replacement counts as empty.
  EXPECT_EQ(string->replace(b.get(), &foreign, 0), 1);
  EXPECT_EQ(textOf(string.get()), u"ac");
}

TEST(StringReplaceTest, TheStringItselfAsSearchOrReplacement) {
  RefPtr<IString> string = makeString(u"aXa");
  RefPtr<IString> a = makeString(u"a");
  // Both matches receive the three units "aXa" as they were before the call, giving 3 + 1 + 3
  // units. Reading the text while it is rewritten would insert parts of the result.
  EXPECT_EQ(string->replace(a.get(), string.get(), 0), 2);  // the replacement is the old text
  EXPECT_EQ(textOf(string.get()), u"aXaXaXa");
  RefPtr<IString> whole = makeString(u"abab");
  RefPtr<IString> x = makeString(u"x");
  // Here the search text is the string that gets rewritten. It must stay intact until the scan has
  // ended.
  EXPECT_EQ(whole->replace(whole.get(), x.get(), 0), 1);
  EXPECT_EQ(textOf(whole.get()), u"x");
}

TEST(StringReplaceTest, AdvancesByTheMatchedRange) {
  // A canonically equivalent match covers more units than the search text:
  // "\u00e9" (one unit) matches "e\u0301" (two). Advancing by the search
  // length would leave the accent behind.
  RefPtr<IString> string = makeString(u"cafe\u0301 ok");
  RefPtr<IString> search = makeString(u"\u00e9");
  RefPtr<IString> replacement = makeString(u"E");
  // The match starts at index 3 and covers two units, so eight units become seven and the space
  // comes directly after the "E".
  EXPECT_EQ(string->replace(search.get(), replacement.get(), 0), 1);
  EXPECT_EQ(textOf(string.get()), u"cafE ok");
  // And the other way round: the match is shorter than the search text.
  RefPtr<IString> decomposed = makeString(u"e\u0301");
  RefPtr<IString> composed = makeString(u"caf\u00e9s");
  // The match is one unit and the search text two. Advancing by two would swallow the "s".
  EXPECT_EQ(composed->replace(decomposed.get(), replacement.get(), 0), 1);
  EXPECT_EQ(textOf(composed.get()), u"cafEs");
}

TEST(StringReplaceTest, ASearchWithoutCollationWeightEndsAtOnce) {
  // A soft hyphen, a zero-width space or a byte-order mark weighs nothing
  // in the root collation, so ICU's finder "matches" an empty range. Such a
  // match cannot be advanced past: replace stops with nothing replaced.
  // Windows' finder may match the unit itself instead, which is then
  // replaced like any other; either way replace ends.
  for (const char16_t* search : {u"\u00ad", u"\u200b", u"\ufeff"}) {
    std::u16string text = std::u16string(u"a") + search + u"b";
    RefPtr<IString> string = makeString(text.c_str());
    RefPtr<IString> what = makeString(search);
    RefPtr<IString> dash = makeString(u"-");
    int32_t replaced = string->replace(what.get(), dash.get(), 0);
    EXPECT_EQ(textOf(string.get()), replaced == 0 ? text : u"a-b");
    EXPECT_LE(replaced, 1);
  }
}

TEST(StringReplaceTest, MatchesNearTheEndOfASearchWindowAreJudgedInFullContext) {
  // Whether an "e" that a combining accent follows matches "e" is the
  // collation's (ICU's root collation says no, Wine's finder yes), but the
  // answer is the same wherever it lies in a long text (an earlier finder
  // searched the rest in growing windows and had to judge a match at a
  // window's end by what followed).
  RefPtr<IString> e = makeString(u"e");
  RefPtr<IString> capital = makeString(u"E");
  RefPtr<IString> alone = makeString(u"e\u0301 e");
  int32_t expected = alone->replace(e.get(), capital.get(), 0);
  ASSERT_GE(expected, 1);
  for (int32_t before : {200, 255, 259, 260, 300, 515, 1000}) {
    SCOPED_TRACE(before);
    std::u16string text = std::u16string(before, u'\u3042') + u"e\u0301 e";
    RefPtr<IString> string = makeString(text.c_str());
    EXPECT_EQ(string->replace(e.get(), capital.get(), 0), expected);
    EXPECT_EQ(textOf(string.get()), std::u16string(before, u'\u3042') + textOf(alone.get()));
  }
}

TEST(StringReplaceTest, ManyMatchesInALongText) {
  std::u16string text;
  std::u16string expected;
  for (int i = 0; i < 2000; ++i) {
    text += i % 2 ? u"ab," : u"\u00e9\u3042,";  // through the collator's search and its ASCII shortcut
    expected += i % 2 ? u"ab;;" : u"\u00e9\u3042;;";
  }
  RefPtr<IString> string = makeString(text.c_str());
  RefPtr<IString> comma = makeString(u",");
  RefPtr<IString> semicolons = makeString(u";;");
  // Each of the 2000 commas adds one unit, so 6000 units grow to 8000 and the result cannot fit
  // the block it came from.
  EXPECT_EQ(string->replace(comma.get(), semicolons.get(), 0), 2000);
  EXPECT_EQ(textOf(string.get()), expected);
}

// A unit may fold to one or two units, so the text can get longer: U+00C4 gives "Ae" and sharp s
// gives "ss". The set is a fixed list, not a rule: U+00DD becomes "Y", but its lower-case form
// U+00FD stays.
TEST(StringFoldToAsciiTest, FoldsTheListedUnits) {
  static const struct {
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {u"\u00abA\u00c4\u00bb", u"\"AAe\""},
      {u"\u201cquoted\u201d \u2018single\u2019 \u201a\u201e", u"\"quoted\" 'single' '\""},
      {u"\u02b9\u02ba\u02bc\u02c8\u02cb\u0300\u0301\u030b\u030e", u"'\"''``'\"\""},
      {u"\u2032\u2033\u2034\u2035\u2036\u2037\u3003\u301d\u301e\u301f\uff02\uff07", u"'\"'`\"'\"\"\"\"\"'"},
      {u"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df", u"AeOeUeaeoeuess"},
      {u"\u00c0\u00c1\u00c2\u00c3\u00c5\u00c6\u00c7\u00c8\u00c9\u00ca\u00cb", u"AAAAAACEEEE"},
      {u"\u00cc\u00cd\u00ce\u00cf\u00d0\u00d1\u00d2\u00d3\u00d4\u00d5\u00d7\u00d8", u"IIIIDNOOOOXO"},
      {u"\u00d9\u00da\u00db\u00dd", u"UUUY"},
      {u"\u00e0\u00e1\u00e2\u00e3\u00e5\u00e6\u00e7\u00e8\u00e9\u00ea\u00eb", u"aaaaaaceeee"},
      {u"\u00ec\u00ed\u00ee\u00ef\u00f1\u00f2\u00f3\u00f4\u00f5\u00f8\u00f9\u00fa\u00fb", u"iiiinooooouuu"},
      // Not listed: unchanged, next to a folded unit.
      {u"\u00fd\u00ff\u00f0\u00de\u00b5\u0100\U0001F600\u00e9", u"\u00fd\u00ff\u00f0\u00de\u00b5\u0100\U0001F600e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.expected));
    RefPtr<IString> string = makeString(c.text.c_str());
    string->foldToAscii();
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
}

TEST(StringFoldToAsciiTest, LeavesTextWithoutFoldsAlone) {
  // Nothing folded: not reassigned, so the block and its size stay.
  for (const char16_t* text : {u"plain ascii", u"\u00ff\u00fd \U0001F600"}) {
    RefPtr<IString> string = makeString(text);
    // Makes the block larger than the text needs. "plain ascii" with these 31 units takes 86 bytes
    // with the NUL, and truncate then keeps that block. Had foldToAscii assigned the text anew,
    // the capacity could give it away.
    ASSERT_EQ(string->append(u"0123456789012345678901234567890", -1), kResultOk);
    // The length is in UTF-16 units, so the surrogate pair in the second text counts as two, which
    // is what truncate expects.
    ASSERT_EQ(string->truncate(std::char_traits<char16_t>::length(text)), kResultOk);
    const char16_t* block = *string->getTextPointer();
    int32_t capacity = capacityOf(string.get());
    string->foldToAscii();
    EXPECT_EQ(textOf(string.get()), text);
    EXPECT_EQ(*string->getTextPointer(), block);
    EXPECT_EQ(capacityOf(string.get()), capacity);
  }
  RefPtr<IString> empty = makeString(nullptr);
  empty->foldToAscii();
  EXPECT_EQ(*empty->getTextPointer(), nullptr);
}

TEST(StringFoldToAsciiTest, LongTextsUseTheHeap) {
  // 3000 units need a working array of 6001: more than the stack's 4096.
  std::u16string text(3000, u'\u00c4');
  RefPtr<IString> string = makeString(text.c_str());
  // Each unit can become two, and the NUL needs a place: 2 * 3000 + 1. This text uses all of it,
  // so an array sized for the input alone would be overrun.
  string->foldToAscii();
  std::u16string expected;
  for (int i = 0; i < 3000; ++i) expected += u"Ae";
  EXPECT_EQ(textOf(string.get()), expected);
}

// Random edits, checked step by step against the same edits on a
// std::u16string; the string itself is often the argument, so the paths
// that read a block while growing it are exercised too.
TEST(StringEditingModelTest, RandomEditsMatchAPlainStringModel) {
  // The fixed seed makes each run take the same steps, so the step number in a failure trace can
  // be reached again.
  std::mt19937 random(20261222);
  // Space and tab give the trim operation something to remove, and two letters lie outside ASCII.
  const std::u16string alphabet = u"ab \t\u00e9\u00c4";
  // Yields 0 to most units, so empty arguments come up as well.
  auto randomText = [&](int most) {
    std::u16string text;
    for (int n = static_cast<int>(random() % (most + 1)); n > 0; --n) text += alphabet[random() % alphabet.size()];
    return text;
  };
  auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  RefPtr<IString> string = makeString(nullptr);
  std::u16string model;
  for (int step = 0; step < 3000; ++step) {
    std::u16string argument = randomText(6);
    RefPtr<IString> other = makeString(argument.c_str());
    bool self = random() % 4 == 0;
    // A copy taken before the edit. When the string is its own argument, the edit must act as if
    // it had read this old text, even while its block grows.
    std::u16string piece = self ? model : argument;
    IString* source = self ? string.get() : other.get();
    int32_t n = static_cast<int32_t>(model.size());
    int operation = static_cast<int>(random() % 7);
    SCOPED_TRACE(testing::Message() << "step " << step << " operation " << operation << " self " << self);
    switch (operation) {
      case 0: {
        // Counts run from -2 to 6 and the argument has at most six units, so a count can be
        // negative, zero, too small or larger than the text.
        int32_t count = static_cast<int32_t>(random() % 9) - 2;
        ASSERT_EQ(string->append(argument.c_str(), count), kResultOk);
        // substr stops at the end of the argument just as append stops at the NUL, so counts that
        // are too large need no case of their own.
        model += count < 0 ? argument : argument.substr(0, count);
        break;
      }
      case 1:
        ASSERT_EQ(string->appendString(source), kResultOk);
        model += piece;
        break;
      case 2: {
        // Counts run from -1 to 2, and the loop below adds nothing for -1 and 0, as appendRepeated
        // does.
        int32_t count = static_cast<int32_t>(random() % 4) - 1;
        ASSERT_EQ(string->appendRepeated(source, count), kResultOk);
        for (int32_t i = 0; i < count; ++i) model += piece;
        break;
      }
      case 3: {
        // The index runs from -1 to n + 1, one step outside the valid range on either side.
        int32_t index = static_cast<int32_t>(random() % (n + 3)) - 1;
        ASSERT_EQ(string->insert(index, source), kResultOk);
        // An empty string takes the piece whatever the index, even -1, which would insert nothing
        // into a string with text. This case has to come first.
        if (model.empty()) {
          model = piece;
        } else if (!piece.empty() && index >= 0) {
          model.insert(std::min<size_t>(index, model.size()), piece);
        }
        break;
      }
      case 4: {
        int32_t index = static_cast<int32_t>(random() % (n + 3)) - 1;
        int32_t count = static_cast<int32_t>(random() % (n + 3)) - 1;
        ASSERT_EQ(string->remove(index, count), kResultOk);
        // For index n + 1 this gives -1, and for index -1 it gives n + 1. The next condition turns
        // both away, as remove does.
        if (count < 0) count = n - index;
        if (index >= 0 && count > 0 && index + count <= n) model.erase(index, count);
        break;
      }
      case 5: {
        // Lengths run from -1 to n. Both ends are refused, n because it is not shorter.
        int32_t length = static_cast<int32_t>(random() % (n + 2)) - 1;
        tresult result = string->truncate(length);
        if (length >= 0 && length < n) {
          ASSERT_EQ(result, kResultOk);
          model.resize(length);
        } else {
          ASSERT_EQ(result, kInvalidArgument);
        }
        break;
      }
      default: {
        string->trimWhitespace();
        size_t start = 0, end = model.size();
        while (start < end && isSpace(model[start])) ++start;
        while (end > start && isSpace(model[end - 1])) --end;
        model = model.substr(start, end - start);
        break;
      }
    }
    // ASSERT ends the test at the first difference. Each later step builds on this text and would
    // only repeat the failure.
    ASSERT_EQ(textOf(string.get()), model);
    // Appending the string to itself doubles it and repeating it twice triples it, so without a
    // limit the length would soon explode.
    if (model.size() > 200) {  // keep the texts short enough to stay interesting
      ASSERT_EQ(string->truncate(20), kResultOk);
      model.resize(20);
    }
  }
}

}  // namespace
}  // namespace ryx
