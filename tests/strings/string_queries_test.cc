#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

TEST(StringCopyToTest, CopiesAndAlwaysTerminates) {
  static const struct {
    const char16_t* text;  // null: never assigned
    int32_t size;
    // Trace for "ab" with size 6: the text and its NUL fill units 0 to 2, units 3 and 4 keep their
    // poison, and unit 5 is zeroed as the last one.
    std::u16string expected;  // the first `size` units of dest; 'P' marks poison left alone
  } cases[] = {
      {u"abcd", 1, std::u16string(u"\0", 1)},
      {u"abcd", 3, std::u16string(u"ab\0", 3)},
      {u"abcd", 5, std::u16string(u"abcd\0", 5)},
      {u"ab", 6, std::u16string(u"ab\0PP\0", 6)},  // stops after the NUL; the last unit is 0 in every case
      {nullptr, 3, std::u16string(u"\0P\0", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size);
    RefPtr<IString> string = makeString(c.text);
    // Must stay larger than the biggest size in the table, because dest[c.size] is read below as a
    // guard unit.
    char16_t dest[8];
    std::fill(std::begin(dest), std::end(dest), u'P');
    EXPECT_EQ(string->copyTo(dest, c.size), kResultOk);
    // Built with an explicit length, since the expected values contain NULs that a pointer-only
    // constructor would stop at.
    EXPECT_EQ(std::u16string(dest, c.size), c.expected);
    EXPECT_EQ(dest[c.size], u'P');  // nothing written past size
  }
  RefPtr<IString> string = makeString(u"abc");
  char16_t dest[4] = {u'P', u'P', u'P', u'P'};
  EXPECT_EQ(string->copyTo(nullptr, 4), kInvalidArgument);
  EXPECT_EQ(string->copyTo(dest, 0), kInvalidArgument);
  EXPECT_EQ(string->copyTo(dest, -1), kInvalidArgument);
  // A refused call must leave the buffer alone, so not even a terminator is written for a size of
  // 0 or below.
  EXPECT_EQ(dest[0], u'P');
}

TEST(StringToCStringTest, ConvertsToEachEightBitEncoding) {
  static const struct {
    TextEncoding encoding;
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {kEncodingUtf8, u"caf\u00e9 \U0001F600", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {kEncodingLatin1, u"caf\u00e9", "caf\xe9"},
      {kEncodingAnsi, u"\u20ac\u00e9", "\x80\xe9"},
      {kEncodingAscii, u"caf\u00e9", "caf?"},  // not representable: "?" (or the best fit, below)
      {kEncodingCp437, u"\u00e9", "\x82"},
      {kEncodingMacRoman, u"\u00e9", "\x8e"},
      {kEncodingShiftJis, u"\u65e5\u672c", "\x93\xfa\x96\x7b"},
      {kEncodingSystem, u"\u00e9", testing_support::systemAcuteE()},  // the system's code page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    RefPtr<IString> string = makeString(c.text);
    char out[32];
    memset(out, 'P', sizeof out);
    EXPECT_EQ(string->toCString(c.encoding, out, sizeof out), kResultOk);
    if (c.encoding == kEncodingAscii && testing_support::convertsBestFit()) {
      EXPECT_STREQ(out, "cafe");
    } else {
      EXPECT_STREQ(out, c.expected);
    }
  }
}

TEST(StringToCStringTest, RefusesArgumentsAndReportsOverflow) {
  RefPtr<IString> string = makeString(u"abcdef");
  char out[8];
  memset(out, 'P', sizeof out);
  EXPECT_EQ(string->toCString(kEncodingUtf16LE, out, sizeof out), kInvalidArgument);
  EXPECT_EQ(string->toCString(kEncodingUtf16BE, out, sizeof out), kInvalidArgument);
  EXPECT_EQ(string->toCString(0x12345678, out, sizeof out), kInvalidArgument);
  EXPECT_EQ(string->toCString(kEncodingUtf8, nullptr, 8), kInvalidArgument);
  EXPECT_EQ(string->toCString(kEncodingUtf8, out, 0), kInvalidArgument);
  // Both a refused encoding and a zero size are rejected before anything is written.
  EXPECT_EQ(out[0], 'P');
  // Seven bytes with the NUL do not fit in four.
  EXPECT_EQ(string->toCString(kEncodingUtf8, out, 4), kOutOfMemory);
  // Overflow is an error, yet the buffer still ends in a NUL: with size 4 the zero lands at index
  // 3, and index 4, just past the stated size, keeps its poison.
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 'P');
  // Exactly fitting is fine.
  EXPECT_EQ(string->toCString(kEncodingAscii, out, 7), kResultOk);
  EXPECT_STREQ(out, "abcdef");
}

TEST(StringToCStringTest, EmptyStringWritesOneZeroByte) {
  static const TextEncoding accepted[] = {kEncodingAscii,    kEncodingLatin1,   kEncodingAnsi, kEncodingCp437,
                                          kEncodingMacRoman, kEncodingShiftJis, kEncodingUtf8, kEncodingSystem};
  // Emptiness has two forms, a string that was never assigned and one truncated to nothing. Each
  // encoding has to treat them alike.
  RefPtr<IString> never = makeString(nullptr);
  RefPtr<IString> cleared = makeString(u"x");
  ASSERT_EQ(cleared->truncate(0), kResultOk);  // a block holding an empty text
  for (TextEncoding encoding : accepted) {
    for (IString* string : {never.get(), cleared.get()}) {
      SCOPED_TRACE(encoding);
      char out[2] = {'P', 'P'};
      EXPECT_EQ(string->toCString(encoding, out, 2), kResultOk);
      EXPECT_EQ(out[0], 0);
      // Unlike copyTo, which also zeroes the last unit of the buffer, toCString leaves the bytes
      // after the terminator untouched.
      EXPECT_EQ(out[1], 'P');
    }
  }
}

TEST(StringToPascalStringTest, LengthByteCountsBytesWritten) {
  static const struct {
    TextEncoding encoding;
    std::u16string text;
    int32_t size;
    // The length byte counts encoded bytes, not UTF-16 units, and stops at 254. 300 units of 'x'
    // therefore report 254, although all 300 bytes and the NUL are written.
    int expectedLength;
    std::string expectedBytes;
  } cases[] = {
      {kEncodingAscii, u"abc", 10, 3, "abc"},
      // Two units, four bytes: the length byte says 4 so that a reader
      // takes the whole text.
      {kEncodingUtf8, u"\u00e9\u00e9", 10, 4, "\xc3\xa9\xc3\xa9"},
      {kEncodingShiftJis, u"\u65e5a", 10, 3,
       "\x93\xfa"
       "a"},
      {kEncodingAscii, std::u16string(300, u'x'), 1000, 254, std::string(300, 'x')},
      {kEncodingUtf8, std::u16string(200, u'\u00e9'), 1000, 254,
       [] {
         // 200 characters of two bytes each make 400 bytes, well past what the length byte
         // reports, so this row checks the cap with a multi-byte encoding.
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\xc3\xa9";
         return s;
       }()},
      {kEncodingUtf8, u"", 4, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedLength);
    RefPtr<IString> string = makeString(c.text.c_str());
    std::string out(c.size, 'P');
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    EXPECT_EQ(string->toPascalString(c.encoding, bytes, c.size), kResultOk);
    EXPECT_EQ(bytes[0], c.expectedLength);
    // The text starts after the length byte and is NUL-terminated as well. Comparing up to the NUL
    // covers the whole text, including bytes beyond a capped length.
    EXPECT_STREQ(out.c_str() + 1, c.expectedBytes.c_str());
  }
}

TEST(StringToPascalStringTest, FailuresClearTheLengthByte) {
  RefPtr<IString> string = makeString(u"abcdef");
  uint8_t out[4] = {'P', 'P', 'P', 'P'};
  EXPECT_EQ(string->toPascalString(kEncodingUtf8, nullptr, 4), kInvalidArgument);
  EXPECT_EQ(string->toPascalString(kEncodingUtf8, out, 0), kInvalidArgument);
  // With a size of 0 there is no room even for the length byte, so nothing may be written. From
  // size 1 upwards, the failures below set it to 0.
  EXPECT_EQ(out[0], 'P');
  // One of the four bytes is the length, which leaves three for six characters and their NUL.
  EXPECT_EQ(string->toPascalString(kEncodingUtf8, out, 4), kOutOfMemory);
  EXPECT_EQ(out[0], 0);
  // Poison again before each further call, or the zero left by the previous failure would satisfy
  // the next check.
  out[0] = 'P';
  EXPECT_EQ(string->toPascalString(kEncodingUtf16LE, out, 4), kInvalidArgument);
  EXPECT_EQ(out[0], 0);
  out[0] = 'P';
  // One byte: no room for any text, not even its NUL.
  EXPECT_EQ(string->toPascalString(kEncodingUtf8, out, 1), kInvalidArgument);
  EXPECT_EQ(out[0], 0);
}

TEST(StringCompareTest, UsesTheInvariantCollationWithFlags) {
  static const struct {
    const char16_t* a;
    const char16_t* b;  // null: a null argument
    int32_t flags;
    // The result is exactly -1, 0 or 1, not merely a value with the right sign.
    int32_t expected;
  } cases[] = {
      {u"a", u"A", 0, -1},
      {u"a", u"A", kIgnoreCase, 0},
      {u"A", u"a", 0, 1},
      {u"abc", u"abd", 0, -1},
      {u"abc", u"abc", 0, 0},
      {u"e", u"\u00e9", 0, -1},
      {u"e", u"\u00e9", kIgnoreCase, -1},  // diacritics still count
      {u"e", u"\u00e9", kIgnoreDiacritics, 0},
      {u"E", u"\u00e9", kIgnoreDiacritics, 1},  // case still counts
      {u"E", u"\u00e9", kIgnoreDiacritics | kIgnoreCase, 0},
      {u"a", u"B", 0, -1},  // not code-unit order
      {u"\u00e9", u"f", 0, -1},
      {u"a", u"A", kReverseSearch | kKeepEmptyTokens, -1},  // other bits ignored
      {u"", nullptr, 0, 0},
      {u"a", nullptr, 0, 1},
      {nullptr, u"a", 0, -1},
      {nullptr, u"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " expected " << c.expected);
    RefPtr<IString> a = makeString(c.a);
    // A default RefPtr passes a real null argument. makeString(nullptr) would instead pass an
    // existing string that was never assigned.
    RefPtr<IString> b = c.b ? makeString(c.b) : RefPtr<IString>();
    EXPECT_EQ(a->compare(b.get(), c.flags), c.expected);
  }
}

TEST(StringCompareTest, SelfAndForeignStrings) {
  RefPtr<IString> string = makeString(u"abc");
  EXPECT_EQ(string->compare(string.get(), 0), 0);
  // A foreign string counts as empty, whatever its text.
  RefPtr<IString> inner = makeString(u"abc");
  ForeignString foreign(inner.get());
  // The wrapped text equals "abc", so a result of 1 rather than 0 shows that the foreign text was
  // not consulted.
  EXPECT_EQ(string->compare(&foreign, 0), 1);
  RefPtr<IString> empty = makeString(nullptr);
  EXPECT_EQ(empty->compare(&foreign, 0), 0);
}

TEST(StringCompareCharsTest, ComparesWithABuffer) {
  static const struct {
    const char16_t* own;
    const char16_t* chars;
    // A non-negative count takes that many units and a negative one reads to the NUL. A null
    // buffer counts as empty whatever the count, so "a" against null with count 3 gives 1.
    int32_t count;
    int32_t expected;
  } cases[] = {
      {u"abc", u"abc", -1, 0}, {u"abc", u"abd", -1, -1}, {u"abc", u"abX", 2, 1},  // "abc" > "ab"
      {u"ab", u"abX", 2, 0},   {u"abc", u"ABC", -1, -1}, {nullptr, nullptr, 5, 0},
      {u"a", nullptr, 3, 1},   {nullptr, u"a", -1, -1},  {u"ab", u"ab", -7, 0},  // any negative: up to the NUL
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " expected " << c.expected);
    RefPtr<IString> own = makeString(c.own);
    EXPECT_EQ(own->compareChars(c.chars, c.count), c.expected);
  }
}

TEST(StringIndexOfTest, FindsFirstOrLast) {
  static const struct {
    const char16_t* text;
    const char16_t* search;  // null: a null argument
    int32_t flags;
    // Zero-based unit index of the match, or -1. An empty search string is never found, not even
    // in a non-empty text, and a reverse search still reports where the match starts.
    int32_t expected;
  } cases[] = {
      {u"abcb", u"b", 0, 1},
      {u"abcb", u"b", kReverseSearch, 3},
      {u"abcb", u"B", 0, -1},
      {u"abcb", u"B", kIgnoreCase, 1},
      {u"abcb", u"B", kIgnoreCase | kReverseSearch, 3},
      {u"abcb", u"cb", 0, 2},
      {u"abcb", u"x", 0, -1},
      {u"abcb", u"abcbx", 0, -1},
      {u"abcb", u"", 0, -1},
      {u"abcb", nullptr, 0, -1},
      {u"", u"a", 0, -1},
      {nullptr, u"a", 0, -1},
      {u"caf\u00e9 \u00e9t\u00e9", u"\u00e9", 0, 3},
      {u"caf\u00e9 \u00e9t\u00e9", u"\u00e9", kReverseSearch, 7},
      {u"caf\u00e9 \u00e9t\u00e9", u"\u00c9T", kIgnoreCase, 5},
      {u"caf\u00e9 \u00e9t\u00e9", u"e", 0, -1},  // diacritics count in a search
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " expected " << c.expected);
    RefPtr<IString> text = makeString(c.text);
    RefPtr<IString> search = c.search ? makeString(c.search) : RefPtr<IString>();
    EXPECT_EQ(text->indexOf(search.get(), c.flags), c.expected);
  }
  RefPtr<IString> text = makeString(u"abc");
  RefPtr<IString> inner = makeString(u"b");
  ForeignString foreign(inner.get());
  // "b" does occur at index 1, but a foreign search string counts as empty and so is not found.
  EXPECT_EQ(text->indexOf(&foreign, 0), -1);
  EXPECT_EQ(text->indexOf(text.get(), 0), 0);
}

TEST(StringSubstringTest, CutsARange) {
  static const struct {
    int32_t index;
    // Any negative count means the rest of the text, and a count past the end is cut to the rest.
    // A count of 0, or an index outside 0 to length - 1, yields null rather than an empty string.
    int32_t count;
    const char16_t* expected;  // null: no string
  } cases[] = {
      {1, -1, u"bc"},           {0, 3, u"abc"},       {1, 1, u"b"},
      {1, 10, u"bc"},           {2, INT32_MAX, u"c"},  // a huge count is the rest, not a huge block
      {3, 1, nullptr},          {0, 0, nullptr},      {-1, 1, nullptr},
      {INT32_MIN, -1, nullptr}, {2, -5, u"c"},
  };
  RefPtr<IString> text = makeString(u"abc");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " count " << c.count);
    IString* part = text->substring(c.index, c.count);
    if (!c.expected) {
      EXPECT_EQ(part, nullptr);
      continue;
    }
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(textOf(part), c.expected);
    // The same capacity is expected for every successful row, including the INT32_MAX one, so the
    // block must not be sized from the requested count.
    EXPECT_EQ(internalString(part)->capacity(), 32);
    // substring hands its reference to the caller. release returns the count that remains, so part
    // must not be used after this line.
    EXPECT_EQ(part->release(), 0u);  // the caller held the only reference
  }
  RefPtr<IString> empty = makeString(nullptr);
  EXPECT_EQ(empty->substring(0, -1), nullptr);
}

TEST(StringHashCodeTest, MultipliesBy65599) {
  static const struct {
    const char16_t* text;
    uint32_t expected;
  } cases[] = {
      {u"abc", 807794786u}, {u"a", 97u}, {u"", 0u}, {nullptr, 0u}, {u"\uffff\uffff", 65535u * 65599u + 65535u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    RefPtr<IString> string = makeString(c.text);
    EXPECT_EQ(string->getHashCode(), c.expected);
  }
  // 32-bit wrap-around, computed independently.
  std::u16string longText(100, u'z');
  // Unsigned on purpose: its overflow is defined to wrap, whereas signed overflow would be
  // undefined behaviour.
  uint32_t expected = 0;
  for (char16_t unit : longText) expected = expected * 65599u + unit;
  EXPECT_EQ(makeString(longText.c_str())->getHashCode(), expected);
}

TEST(StringPlatformStringTest, ToPlatformStringCopiesTheText) {
  RefPtr<IString> string = makeString(u"a\u00e9\U0001F600");
  PlatformString copy = string->toPlatformString();
  ASSERT_NE(copy, nullptr);
  // The copy has its own memory, separate from the string's text, and the caller must give it back
  // through freePlatformString, which also accepts null.
  EXPECT_NE(copy, *string->getTextPointer());
  EXPECT_EQ(std::u16string(copy), u"a\u00e9\U0001F600");
  string->freePlatformString(copy);
  string->freePlatformString(nullptr);

  RefPtr<IString> empty = makeString(nullptr);
  PlatformString emptyCopy = empty->toPlatformString();
  // A never assigned string still yields an allocated, empty text instead of null, so this copy
  // has to be freed as well.
  ASSERT_NE(emptyCopy, nullptr);
  EXPECT_EQ(emptyCopy[0], 0);
  empty->freePlatformString(emptyCopy);
}

TEST(StringPlatformStringTest, AppendPlatformStringConvertsUtf32) {
  static const struct {
    const char16_t* start;
    const wchar_t* text;
    std::u16string expected;
  } cases[] = {
      {u"ab", L"cd", u"abcd"},
      {u"x", L"\U0001F600", u"x\U0001F600"},
      {nullptr, L"\u00e9", u"\u00e9"},
      {u"x", L"", u"x"},
      {u"x", nullptr, u"x"},
      // Not a scalar value: U+FFFD from UTF-32; UTF-16 wide strings (Windows) keep their units.
      {u"x", L"\xD800y", sizeof(wchar_t) == 4 ? u"x\uFFFDy" : u"x\xD800y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expected.begin(), c.expected.end()));
    RefPtr<IString> string = makeString(c.start);
    EXPECT_EQ(string->appendPlatformString(c.text), kResultOk);
    EXPECT_EQ(textOf(string.get()), c.expected);
  }
}

TEST(StringQueriesThreadsTest, ReadersShareStringsThatNobodyChanges) {
  RefPtr<IString> text = makeString(u"Caf\u00e9 au lait, caf\u00e9 cr\u00e8me, tea");
  RefPtr<IString> ascii = makeString(u"the quick brown fox jumps over the lazy dog");
  RefPtr<IString> cafe = makeString(u"CAF\u00c9");
  RefPtr<IString> fox = makeString(u"FOX");
  RefPtr<IString> comma = makeString(u",");
  std::vector<std::thread> threads;
  // One slot per thread, sized before any thread starts, so the counters need no lock and the
  // references to them stay valid.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run. Everything else is
    // captured by reference and outlives the threads, as they are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        int& failed = failures[t];
        failed += text->indexOf(cafe.get(), kIgnoreCase) != 0;
        failed += text->indexOf(cafe.get(), kIgnoreCase | kReverseSearch) != 14;
        failed += ascii->indexOf(fox.get(), kIgnoreCase) != 16;
        failed += text->compare(ascii.get(), 0) != -1;
        // When case is ignored, the shorter string is a prefix of the longer one and therefore
        // sorts before it.
        failed += cafe->compare(text.get(), kIgnoreCase) != -1;
        char bytes[64];
        failed += text->toCString(kEncodingLatin1, bytes, sizeof bytes) != kResultOk || bytes[3] != '\xe9';
        // The substring and the tokenizer belong to the thread that made them, so each round
        // releases both. Only the source strings are shared.
        IString* part = text->substring(5, 2);
        failed += !part || part->compareChars(u"au", -1) != 0;
        if (part) part->release();
        IStringTokenizer* tokens = text->tokenize(comma.get(), 0);
        int count = 0;
        char16_t delimiter = 0;
        while (tokens && !tokens->done()) count += !tokens->nextToken(delimiter)->isEmpty();
        // Two commas split the text into three non-empty tokens. If tokenize returned null, count
        // stays 0 and the round is recorded as a failure instead of crashing.
        failed += count != 3;
        if (tokens) tokens->release();
      }
    });
  }
  // Joining comes first: it makes the threads' writes to failures visible here and keeps the
  // shared strings alive until the last reader is done.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace ryx
