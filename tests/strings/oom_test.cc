// Out-of-memory loops over the string operations that allocate: each runs
// with its 1st, 2nd, ... heap allocation refused and must then give its
// documented failure result, keep the old text where it promises to, and
// leave no block behind.

// GCC 12 reports a false -Wrestrict inside std::basic_string::operator+ at -O3
// (GCC bug 105329); the concatenations here are ordinary.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <gtest/gtest.h>

#include <string>

#include "core/heap_faults.h"
#include "strings/constant_string.h"
#include "strings/mutable_cstring.h"
#include "strings/name_cache.h"
#include "strings/string_units.h"
#include "strings/unicode_string.h"
#include "support/heap_faults.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::forEachAllocationFailure;

using testing_support::admitTheRest;
using testing_support::expectNullOrWhole;
using testing_support::textOf;

// Strings made outside the loops (with the heap admitting everything) and
// released by the fixture.
class StringsOomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared empty string is process-wide; make it before any loop
    // counts blocks.
    ASSERT_NE(GetEmptyString(), nullptr);
  }
  // Returns a borrowed pointer: strings_ holds the reference until the fixture goes, so tests must
  // not release it. Growing the vector moves only the RefPtrs, not the strings. Empty text goes in
  // as null, which gives a string that has never held any.
  PlatformUnicodeString* make(const std::u16string& text) {
    strings_.push_back(testing_support::makeUnicodeString(text.empty() ? nullptr : text.c_str()));
    return strings_.back().get();
  }
  std::vector<RefPtr<PlatformUnicodeString>> strings_;
};

// Each tresult-returning edit: on a refusal kOutOfMemory with the old text
// kept, else kResultOk and the expected text.
TEST_F(StringsOomTest, EditsFailWithOutOfMemoryAndKeepTheText) {
  const std::u16string kOld = u"old text";
  IString* other = make(u" and a longer tail that needs a bigger block");
  IString* empty = make(u"");
  // The self cases read their source from the text being changed. appendRepeated with 4 leaves
  // five copies, the old one and four new, and insert at 4 splits "old text" into "old " and
  // "text" around a whole copy of itself.
  static const struct {
    const char* name;
    tresult (*edit)(IString* target, IString* other);
    std::u16string expected;
    bool onEmpty;  // the edit runs on a string that has never held text
  } cases[] = {
      {"append", [](IString* s, IString*) { return s->append(u" appended units past sixteen", -1); },
       u"old text appended units past sixteen", false},
      {"append to empty", [](IString* s, IString*) { return s->append(u"first text of the string", -1); },
       u"first text of the string", true},
      {"append own text", [](IString* s, IString*) { return s->append(*s->getTextPointer(), -1); }, u"old textold text",
       false},
      {"appendString", [](IString* s, IString* o) { return s->appendString(o); },
       u"old text and a longer tail that needs a bigger block", false},
      {"appendCString UTF8",
       [](IString* s, IString*) { return s->appendCString(kEncodingUtf8, " \xC3\xA4 converted from UTF-8 bytes", -1); },
       u"old text \u00e4 converted from UTF-8 bytes", false},
      {"appendCString ASCII",
       [](IString* s, IString*) { return s->appendCString(kEncodingAscii, " widened byte by byte", -1); },
       u"old text widened byte by byte", false},
      {"appendCString Latin1",
       [](IString* s, IString*) { return s->appendCString(kEncodingLatin1, " \xE4 from Latin-1", -1); },
       u"old text \u00e4 from Latin-1", false},
      {"appendCString SJIS",
       [](IString* s, IString*) { return s->appendCString(kEncodingShiftJis, " \x82\xA0 from Shift-JIS", -1); },
       u"old text \u3042 from Shift-JIS", false},
      {"appendPlatformString", [](IString* s, IString*) { return s->appendPlatformString(L" wide \U0001F600 text"); },
       u"old text wide \U0001F600 text", false},
      {"appendRepeated", [](IString* s, IString* o) { return s->appendRepeated(o, 3); },
       u"old text and a longer tail that needs a bigger block and a longer tail that needs a bigger block and a "
       u"longer tail that needs a bigger block",
       false},
      {"appendRepeated self", [](IString* s, IString*) { return s->appendRepeated(s, 4); },
       u"old textold textold textold textold text", false},
      {"insert", [](IString* s, IString* o) { return s->insert(3, o); },
       u"old and a longer tail that needs a bigger block text", false},
      {"insert self", [](IString* s, IString*) { return s->insert(4, s); }, u"old old texttext", false},
      {"assign", [](IString* s, IString*) { return s->assign(u"a replacement text longer than the old", -1); },
       u"a replacement text longer than the old", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new string, because a block grown by an earlier case could be large enough
    // to spare this edit the allocation that is meant to fail.
    IString* target = c.onEmpty ? empty : make(kOld);
    std::u16string before = textOf(target);
    forEachAllocationFailure([&] {
      tresult result = c.edit(target, other);
      // failed() tells whether this run met a refusal. The run that meets none is the one that
      // checks the finished text, so both branches are needed.
      if (heap::faults::failed()) {
        EXPECT_EQ(result, kOutOfMemory);
        EXPECT_EQ(textOf(target), before) << "the old text is kept";
      } else {
        EXPECT_EQ(result, kResultOk);
        EXPECT_EQ(textOf(target), c.expected);
      }
      // Back to the old text for the next run (assign may reuse the block).
      admitTheRest();
      // Runs only after admitTheRest: if the edit made fewer allocations than the one due to be
      // refused, the refusal would still be pending and could hit this assign, leaving the wrong
      // text for the next run.
      target->assign(before.empty() ? nullptr : before.c_str(), -1);
    });
  }
}

// The cases cover a result that grows, one that shrinks and one that ends up empty. With
// kIgnoreCase, "ab" matches "Ab" twice in "AbAb".
TEST_F(StringsOomTest, ReplaceCountsNothingAndKeepsTheText) {
  static const struct {
    std::u16string text, search, replacement, expected;
    int32_t count;
  } cases[] = {
      {u"a-b-c-d", u"-", u" <longer separator> ", u"a <longer separator> b <longer separator> c <longer separator> d",
       3},
      {u"one two one two", u"one", u"1", u"1 two 1 two", 2},
      {u"AbAb", u"ab", u"", u"", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.search.begin(), c.search.end()));
    IString* target = make(c.text);
    IString* search = make(c.search);
    // An empty replacement comes from make() as a string that never held text, so replace has to
    // cope with a replacement that has no characters to point to.
    IString* replacement = make(c.replacement);
    // Warm the collation (its caches live for the process) before counting.
    IString* warm = target->clone();
    ASSERT_NE(warm, nullptr);
    // Works on a clone so that the target keeps its text, and uses the same search and flags as
    // the loop so that the same collation data is loaded. Data first loaded inside the loop would
    // count as a block left behind.
    warm->replace(search, replacement, kIgnoreCase);
    warm->release();
    forEachAllocationFailure([&] {
      int32_t replaced = target->replace(search, replacement, kIgnoreCase);
      if (heap::faults::failed()) {
        // A result of 0 goes with an untouched text: matches already found when memory ran out are
        // not reported.
        EXPECT_EQ(replaced, 0);
        EXPECT_EQ(textOf(target), c.text);
      } else {
        EXPECT_EQ(replaced, c.count);
        EXPECT_EQ(textOf(target), c.expected);
      }
      admitTheRest();
      target->assign(c.text.c_str(), -1);
    });
  }
}

TEST_F(StringsOomTest, NewObjectsAreNullOrWhole) {
  IString* source = make(u"some text, with words; and more");
  IString* delimiters = make(u" ,;");
  expectNullOrWhole([&] { return source->substring(5, 4); }, [](IString* part) { EXPECT_EQ(textOf(part), u"text"); });
  expectNullOrWhole([&] { return source->clone(); }, [&](IString* copy) { EXPECT_EQ(textOf(copy), textOf(source)); });
  forEachAllocationFailure([&] {
    PlatformString platform = source->toPlatformString();
    if (heap::faults::failed()) {
      EXPECT_EQ(platform, nullptr);
    } else {
      ASSERT_NE(platform, nullptr);
      EXPECT_EQ(std::u16string(platform), textOf(source));
    }
    source->freePlatformString(platform);
  });
  for (int32_t flags : {0, kKeepEmptyTokens}) {
    SCOPED_TRACE(flags);
    // No tokenizer with tokens missing.
    expectNullOrWhole([&] { return source->tokenize(delimiters, flags); },
                      [&](IStringTokenizer* tokenizer) {
                        std::u16string joined;
                        while (!tokenizer->done()) {
                          char16_t delimiter = 0xFFFF;
                          const String* token = tokenizer->nextToken(delimiter);
                          joined += token->text() ? token->text() : u"";
                          joined += u'|';
                        }
                        EXPECT_EQ(joined,
                                  flags ? u"some|text||with|words||and|more|" : u"some|text|with|words|and|more|");
                      });
  }
}

// The result is borrowed: the reference from the query is dropped at once, so the pointer is good
// only while the string lives, and callers must not release it.
IStringFormatter* formatterOf(IString* string) {
  IStringFormatter* formatter = nullptr;
  EXPECT_EQ(string->queryInterface(IStringFormatter::iid, reinterpret_cast<void**>(&formatter)), kResultOk);
  formatter->release();  // the string holds it
  return formatter;
}

TEST_F(StringsOomTest, FormatterAppendsFailWithOutOfMemory) {
  // The number before the colon picks the argument, counted from 1, and the one after it gives the
  // digits. So 42 comes out as 0042 through %int(1:4) and again as 2A through %x(1), and 2.5 as
  // 2.50 through %float(3:2).
  IString* format = make(u"[%int(1:4)] %s(2) = %float(3:2) %x(1)");
  IString* argument = make(u"a string argument that is long");
  Variant args[3];
  args[0].type = kVariantInt;
  args[0].intValue = 42;
  args[1].type = kVariantString;
  // No reference is taken for the variant and kVariantShared is not set, so the fixture's
  // reference has to keep the argument alive.
  args[1].string = argument;
  args[2].type = kVariantFloat;
  args[2].floatValue = 2.5;
  static const struct {
    const char* name;
    tresult (*append)(IStringFormatter* formatter, IString* format, const Variant* args);
    std::u16string expected;
  } cases[] = {
      {"appendFormat", [](IStringFormatter* f, IString* fmt, const Variant* a) { return f->appendFormat(fmt, a, 3); },
       u"old: [0042] a string argument that is long = 2.50 2A"},
      {"appendIntValue", [](IStringFormatter* f, IString*, const Variant*) { return f->appendIntValue(-1234567, 20); },
       u"old: -0000000000001234567"},
      {"appendHexValue", [](IStringFormatter* f, IString*, const Variant*) { return f->appendHexValue(-1, 0); },
       u"old: FFFFFFFFFFFFFFFF"},
      {"appendFloatValue", [](IStringFormatter* f, IString*, const Variant*) { return f->appendFloatValue(0.125, 3); },
       u"old: 0.125"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IString* target = make(u"old: ");
    // Fetched before the loop, so that only the allocations of the append itself are refused and
    // counted.
    IStringFormatter* formatter = formatterOf(target);
    forEachAllocationFailure([&] {
      tresult result = c.append(formatter, format, args);
      if (heap::faults::failed()) {
        EXPECT_EQ(result, kOutOfMemory);
        // appendFormat builds its output from several pieces, so a refusal at a late piece must
        // also leave none of the earlier ones behind.
        EXPECT_EQ(textOf(target), u"old: ");
      } else {
        EXPECT_EQ(result, kResultOk);
        EXPECT_EQ(textOf(target), c.expected);
      }
      admitTheRest();
      target->assign(u"old: ", -1);
    });
  }
}

// Many tokens (the delimiter array grows in steps) and long texts (the
// fold works in a heap block beyond its stack array, the template's
// literal units go in several batches).
TEST_F(StringsOomTest, LongerInputsFailAsCleanly) {
  std::u16string words;
  for (int i = 0; i < 23; ++i) words += u"w" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u",";
  IString* source = make(words);
  IString* comma = make(u",");
  expectNullOrWhole([&] { return source->tokenize(comma, 0); },
                    [](IStringTokenizer* tokenizer) {
                      int tokens = 0;
                      char16_t delimiter = 0;
                      while (!tokenizer->done()) {
                        EXPECT_EQ(tokenizer->nextToken(delimiter)->length(), 2);
                        ++tokens;
                      }
                      EXPECT_EQ(tokens, 23);
                    });

  for (size_t repeat : {size_t{3}, size_t{3000}}) {
    SCOPED_TRACE(repeat);
    std::u16string text, folded;
    for (size_t i = 0; i < repeat; ++i) {
      text += u"\u00c4pfel ";
      folded += u"Aepfel ";
    }
    IString* target = make(text);
    forEachAllocationFailure([&] {
      target->foldToAscii();
      EXPECT_EQ(textOf(target), heap::faults::failed() ? text : folded) << "all folded or nothing";
      admitTheRest();
      target->assign(text.c_str(), -1);
    });
  }

  std::u16string literal(600, u'x');
  IString* format = make(literal + u"%i(1)" + literal);
  IString* target = make(u"old");
  IStringFormatter* formatter = formatterOf(target);
  Variant one;
  one.type = kVariantInt;
  one.intValue = 1;
  forEachAllocationFailure([&] {
    tresult result = formatter->appendFormat(format, &one, 1);
    if (heap::faults::failed()) {
      EXPECT_EQ(result, kOutOfMemory);
      EXPECT_EQ(textOf(target), u"old");
    } else {
      EXPECT_EQ(result, kResultOk);
      EXPECT_EQ(textOf(target), u"old" + literal + u"1" + literal);
    }
    admitTheRest();
    target->assign(u"old", -1);
  });
}

// The constant tables keep what they insert for the process, so these runs
// are counted by hand: a refusal gives null and inserts nothing (no block
// kept), and the next call makes the constant.
TEST(ConstantStringOomTest, RefusalGivesNullAndALaterCallWorks) {
  // The texts must not be used elsewhere in the process: a constant that already exists would be
  // found rather than made, and the count would not rise by one.
  static const struct {
    const char* name;
    bool (*get)();  // true when a value came back
    int32_t (*count)();
  } cases[] = {
      {"GetConstantString", [] { return GetConstantString("oom test constant, unique to this test") != nullptr; },
       constantStringCount},
      {"GetConstantCString",
       [] { return GetConstantCString("oom test 8-bit constant, unique to this test") != nullptr; },
       constantCStringCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This test runs without the fixture, so it makes the shared empty string itself before blocks
    // are counted.
    ASSERT_NE(GetEmptyString(), nullptr);
    bool made = false;
    // Each round refuses one allocation later than the last, until a call gets through. The bound
    // of 100 ends the loop even if none does, and the check of made after it then fails.
    for (int64_t nth = 1; nth < 100 && !made; ++nth) {
      SCOPED_TRACE(nth);
      int64_t before = heap::faults::outstanding();
      int32_t entries = c.count();
      heap::faults::failAt(nth);
      bool got = c.get();
      // Read before failAt(0) ends the injection. That in turn comes before the checks, so that
      // nothing they do can be refused.
      bool refused = heap::faults::failed();
      heap::faults::failAt(0);
      if (refused) {
        EXPECT_FALSE(got);
        // The block count is compared only after a refusal, since a constant that was made keeps
        // its blocks.
        EXPECT_EQ(heap::faults::outstanding(), before) << "blocks left behind";
        EXPECT_EQ(c.count(), entries);
      } else {
        EXPECT_TRUE(got);
        EXPECT_EQ(c.count(), entries + 1);
        made = true;
      }
    }
    EXPECT_TRUE(made);
    EXPECT_TRUE(c.get()) << "the same constant again, without allocating";
  }
}

// Arguments are filled from the front and the result is the length of that filled part. A result
// of 2, for instance, means that "alpha" and 12 are kept and only the third argument is empty.
TEST_F(StringsOomTest, ScanFormatStopsAtTheStringItCannotMake) {
  IString* text = make(u"name=alpha size=12 label=beta");
  IString* format = make(u"name=%s(1) size=%i(2) label=%s(3)");
  IStringFormatter* formatter = formatterOf(text);
  forEachAllocationFailure([&] {
    // New variants for each run, so a value left from an earlier run cannot pass for one that this
    // scan filled in.
    Variant args[3];
    int32_t filled = formatter->scanFormat(format, args, 3);
    if (heap::faults::failed()) {
      // A string that could not be made is not counted, nor anything after it.
      EXPECT_LT(filled, 3);
      for (int32_t i = filled; i < 3; ++i) EXPECT_EQ(args[i].type, kVariantEmpty) << "argument " << i;
      for (int32_t i = 0; i < filled; ++i) EXPECT_NE(args[i].type, kVariantEmpty) << "argument " << i;
    } else {
      ASSERT_EQ(filled, 3);
      // Compares kind() and not type, because type can also carry the kVariantShared flag.
      ASSERT_EQ(args[0].kind(), kVariantString);
      EXPECT_EQ(textOf(args[0].string), u"alpha");
      EXPECT_EQ(args[1].kind(), kVariantInt);
      EXPECT_EQ(args[1].intValue, 12);
      ASSERT_EQ(args[2].kind(), kVariantString);
      EXPECT_EQ(textOf(args[2].string), u"beta");
    }
    // Gives back the strings the scan made, also after a partial scan, before the run's blocks are
    // counted.
    for (Variant& arg : args) arg.clear();
  });
}

TEST_F(StringsOomTest, StringValueChangesKeepTheSharedText) {
  // adopt takes over the clone's reference, so original owns an object separate from the one the
  // fixture holds.
  String original = String::adopt(make(u"shared text")->clone());
  forEachAllocationFailure([&] {
    // The copy shares original's object, so the append must first get an object of its own. If
    // that is refused, the copy goes on reading the shared text. It ends with the run and takes
    // its blocks along.
    String copy = original;
    tresult result = copy.append(u" and more");
    if (heap::faults::failed()) {
      EXPECT_EQ(result, kOutOfMemory);
      EXPECT_EQ(std::u16string(copy.text()), u"shared text");
    } else {
      EXPECT_EQ(result, kResultOk);
      EXPECT_EQ(std::u16string(copy.text()), u"shared text and more");
    }
    EXPECT_EQ(std::u16string(original.text()), u"shared text") << "the other holder never changes";
  });
}

// There is no branch on failed() here: the parse has to succeed whichever allocation is due to be
// refused. Numbers are stored in the variant itself, and a word refers to the string object passed
// in, which the pointer comparison confirms.
TEST_F(StringsOomTest, ParseVariantStringNeedsNoBlock) {
  static const struct {
    std::u16string text;
    int16_t kind;
  } cases[] = {{u"-123", kVariantInt}, {u"1.5e3", kVariantFloat}, {u"word", kVariantString}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    String text = String::adopt(make(c.text)->clone());
    IString* held = make(u"held before");
    forEachAllocationFailure([&] {
      Variant result;
      held->retain();  // the parse releases what the variant holds
      // With kVariantShared the variant owns the reference retained above, and the fixture's own
      // reference keeps held alive for the next run.
      result.type = kVariantString | kVariantShared;
      result.string = held;
      EXPECT_EQ(ParseVariantString(result, text), kResultOk);
      EXPECT_EQ(result.kind(), c.kind);
      if (c.kind == kVariantString) {
        EXPECT_EQ(result.string, text.get());
      }
      result.clear();
    });
  }
}

// Creation allocates the object and then its block, so a refusal has two outcomes: null, or an
// object whose getText() is null. A caller has to check both.
TEST(CStringOomTest, CreateMutableCStringIsNullOrWithoutText) {
  forEachAllocationFailure([&] {
    IMutableCString* string = CreateMutableCString("an 8-bit text of some length");
    if (heap::faults::failed()) {
      // The object itself, or its block, was refused.
      if (string) {
        EXPECT_EQ(string->getText(), nullptr);
      }
    } else {
      ASSERT_NE(string, nullptr);
      EXPECT_STREQ(string->getText(), "an 8-bit text of some length");
    }
    if (string) string->release();
  });
}

TEST(CStringOomTest, ObjectOperationsKeepTheOldBlock) {
  auto string = testing_support::held(CreateMutableCString("kept bytes"));
  ASSERT_NE(string.get(), nullptr);
  forEachAllocationFailure([&] {
    bool resized = string->resize(200);
    if (heap::faults::failed()) {
      EXPECT_FALSE(resized);
    } else {
      EXPECT_TRUE(resized);
      admitTheRest();
      string->resize(10);
    }
    EXPECT_STREQ(string->getText(), "kept bytes");
  });
  // No clone without its text.
  expectNullOrWhole([&] { return string->clone(); },
                    [](IMutableCString* copy) { EXPECT_STREQ(copy->getText(), "kept bytes"); });
}

// A constructor has no result to return, so a refusal shows as an empty copy. The copy must not
// fall back on pointing at the literal, whose bytes it does not own.
TEST(CStringOomTest, ACopyOfALiteralIsWholeOrEmpty) {
  const CString literal("a literal text");
  forEachAllocationFailure([&] {
    CString copy(literal);
    if (heap::faults::failed()) {
      EXPECT_TRUE(copy.isEmpty());
    } else {
      ASSERT_NE(copy.get(), nullptr) << "an object of its own";
      EXPECT_STREQ(copy.text(), "a literal text");
    }
    EXPECT_EQ(literal.get(), nullptr);
  });
}

TEST(CStringOomTest, ValueOperationsChangeNothingWhenMemoryRunsOut) {
  // adopt takes over the only reference, so no release is needed at the end of the test.
  CString owned = CString::adopt(CreateMutableCString("owned"));
  String unicode = String::adopt(nullptr);
  ASSERT_EQ(unicode.assign(u" \u00e4 wide"), kResultOk);
  // append on a CString reports no result here, so the cases are judged by the text alone. "append
  // own bytes" takes 3 bytes from offset 1 of "owned", which is "wne", out of the very text that
  // the change replaces.
  static const struct {
    const char* name;
    void (*change)(CString& value, const String& unicode);
    const char* expected;
  } cases[] = {
      {"append bytes", [](CString& v, const String&) { v.append(" and appended bytes"); }, "owned and appended bytes"},
      {"append own bytes", [](CString& v, const String&) { v.append(v.text() + 1, 3); }, "ownedwne"},
      {"append String", [](CString& v, const String& u) { v.append(u, kEncodingUtf8); }, "owned \xC3\xA4 wide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither start may be written in place: the literal is not the value's to change, and the
    // shared object is also held by owned. Both therefore need a new object first, and a refusal
    // at any step has to leave the value reading "owned".
    for (bool shared : {false, true}) {
      SCOPED_TRACE(shared ? "shared" : "literal");
      forEachAllocationFailure([&] {
        CString value = shared ? owned : CString("owned");  // a literal is not copied here
        c.change(value, unicode);
        if (heap::faults::failed()) {
          EXPECT_STREQ(value.text(), "owned");
        } else {
          EXPECT_STREQ(value.text(), c.expected);
        }
        // Checked after successful runs too, where a write into the shared object would show up
        // here.
        EXPECT_STREQ(owned.text(), "owned");
      });
    }
  }
}

// The makers of strings/string_units.h: false (or null) with the value as
// it was, else the new text; a reused string is left empty on a refusal.
TEST_F(StringsOomTest, MakersFailWithTheValueUnchanged) {
  static const struct {
    const char* name;
    bool (*make)(String* out);
    std::u16string expected;
  } cases[] = {
      {"units",
       [](String* out) {
         char16_t* units = newStringUnits(out, 2);
         if (units) units[0] = units[1] = u'u';
         return units != nullptr;
       },
       u"uu"},
      {"copy", [](String* out) { return newStringCopy(out, u"copied", 6); }, u"copied"},
      {"utf8", [](String* out) { return newStringFromUtf8(out, "\xC3\xA9t\xC3\xA9 \xFF", 8); },
       u"\u00e9t\u00e9 \uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    String old = testing_support::stringValue(u"old");
    forEachAllocationFailure([&] {
      String value = old;
      bool made = c.make(&value);
      EXPECT_EQ(made, !heap::faults::failed());
      EXPECT_EQ(textOf(value), made ? c.expected : u"old");
      if (!made) {
        EXPECT_EQ(value.get(), old.get());
      }
    });
  }
  PlatformUnicodeString* reused = make(u"ab");
  forEachAllocationFailure([&] {
    ASSERT_EQ(reused->assign(u"ab", -1), kResultOk);
    bool made = assignUtf8(reused, "a text longer than the block", 28);
    EXPECT_EQ(made, !heap::faults::failed());
    EXPECT_EQ(textOf(reused), made ? u"a text longer than the block" : u"");
    admitTheRest();
  });
}

// A name cache whose table or strings the heap refuses: null, or the
// name's text (without its table every name is made anew).
TEST_F(StringsOomTest, NameCacheGivesNullOrTheName) {
  const struct {
    std::string name;
    std::u16string text;
  } cases[] = {
      {"a", u"a"},
      {"name", u"name"},
      {"a", u"a"},
      {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {std::string(80, 'x'), std::u16string(80, u'x')},
      {"name", u"name"},
  };
  for (bool pinned : {false, true}) {
    SCOPED_TRACE(pinned ? "pinned" : "unpinned");
    forEachAllocationFailure([&] {
      NameCache cache(pinned ? NameCache::Sharing::kAlsoHeld : NameCache::Sharing::kWhileUnheld);
      MadeString apart[sizeof cases / sizeof cases[0]];
      int32_t i = 0;
      for (const auto& c : cases) {
        if (i == 3) cache.startGroup();
        const String* made = pinned ? cache.getPinned(c.name.data(), static_cast<int32_t>(c.name.size()), &apart[i])
                                    : cache.get(c.name.data(), static_cast<int32_t>(c.name.size()));
        ++i;
        if (made) {
          EXPECT_EQ(textOf(*made), c.text);
        } else {
          EXPECT_TRUE(heap::faults::failed());
        }
      }
    });
  }
}

}  // namespace
}  // namespace ryx
