#include "strings/unicode_string.h"

#include <gtest/gtest.h>

#include <string>

namespace ryx {
namespace {

// The bogus pointer and tag prove that getChars writes both fields, even for a string with no
// block. The text is copied before releaseChars, which must null the pointer.
std::u16string textOf(IString* string) {
  StringChars chars = {reinterpret_cast<const char16_t*>(1), 7};
  EXPECT_EQ(string->getChars(chars), kResultOk);
  EXPECT_EQ(chars.tag, 0);
  std::u16string text = chars.chars ? std::u16string(chars.chars) : std::u16string();
  string->releaseChars(chars);
  EXPECT_EQ(chars.chars, nullptr);
  return text;
}

int32_t capacityOf(IString* string) { return internalString(string)->capacity(); }

class UnicodeStringTest : public ::testing::Test {
 protected:
  void SetUp() override { string_ = PlatformUnicodeString::create(); }
  // Gives back the one reference from create, so a test must balance every other reference it
  // takes.
  void TearDown() override { string_->release(); }
  PlatformUnicodeString* string_ = nullptr;
};

// The clone is an object of its own and not the shared empty string: its first release returns 0.
TEST_F(UnicodeStringTest, CloneOfEmptyIsEmptyWithNullChars) {
  IString* empty = GetEmptyString();
  ASSERT_NE(empty, nullptr);
  IString* copy = empty->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isEmpty());
  EXPECT_EQ(copy->getLength(), 0);
  EXPECT_EQ(*copy->getTextPointer(), nullptr);
  StringChars chars = {u"x", 5};
  copy->getChars(chars);
  EXPECT_EQ(chars.chars, nullptr);
  EXPECT_EQ(chars.tag, 0);
  EXPECT_EQ(copy->release(), 0u);
}

TEST_F(UnicodeStringTest, AssignFollowsTheBufferRule) {
  // For assign, capacity is the next multiple of 32 strictly above 2 * (units + 1) bytes: 15 units
  // need 32 bytes and get 64, while 14 need 30 and get 32.
  static const struct {
    const char16_t* source;
    int32_t count;
    const char16_t* expected;
    int32_t capacity;
  } cases[] = {
      {u"abc", -1, u"abc", 32},
      {u"abc", 2, u"ab", 32},
      {u"ab", 5, u"ab", 32},                             // stops at the source's NUL
      {u"0123456789abcde", -1, u"0123456789abcde", 64},  // 32 bytes needed: the next step
      {u"0123456789abcd", -1, u"0123456789abcd", 32},    // 30 bytes: fits
      {nullptr, 5, u"", 0},
      {u"abc", 0, u"", 0},            // nothing to copy and no block to hold a NUL
      {u"xy", INT32_MAX, u"xy", 32},  // sized for the units that exist
      {u"", 3, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " capacity " << c.capacity);
    PlatformUnicodeString* s = PlatformUnicodeString::create();
    EXPECT_EQ(s->assign(c.source, c.count), kResultOk);
    EXPECT_EQ(textOf(s), c.expected);
    EXPECT_EQ(capacityOf(s), c.capacity);
    if (c.capacity == 0) {
      EXPECT_EQ(s->chars(), nullptr);
    }
    EXPECT_EQ(s->getLength(), static_cast<int32_t>(std::u16string(c.expected).size()));
    s->release();
  }
}

TEST_F(UnicodeStringTest, AssignKeepsTheBlockForShorterTextAndFreesForNull) {
  ASSERT_EQ(string_->assign(u"a longer text than the next", -1), kResultOk);
  const char16_t* block = string_->chars();
  ASSERT_EQ(string_->assign(u"short", -1), kResultOk);
  EXPECT_EQ(string_->chars(), block);
  EXPECT_EQ(textOf(string_), u"short");
  // The source may be the string's own text.
  ASSERT_EQ(string_->assign(string_->chars() + 1, 100), kResultOk);
  // The count of 100 runs past the text, so the copy ends at the NUL after four units.
  EXPECT_EQ(textOf(string_), u"hort");
  ASSERT_EQ(string_->assign(nullptr, 5), kResultOk);
  EXPECT_EQ(string_->chars(), nullptr);
  EXPECT_TRUE(string_->isEmpty());
}

TEST_F(UnicodeStringTest, GetCharAtOutOfRangeIsZero) {
  string_->assign(u"xyz", -1);
  EXPECT_EQ(string_->getCharAt(-1), 0);
  EXPECT_EQ(string_->getCharAt(3), 0);
  EXPECT_EQ(string_->getCharAt(100), 0);
  EXPECT_EQ(string_->getCharAt(0), u'x');
  EXPECT_EQ(string_->getCharAt(2), u'z');
  EXPECT_EQ(string_->getLength(), 3);
}

TEST_F(UnicodeStringTest, AssignFromCStringWidensBytesAsSigned) {
  EXPECT_EQ(string_->assignFromCString(""), kResultOk);
  EXPECT_EQ(string_->chars(), nullptr);
  ASSERT_EQ(string_->assignFromCString("A\x80\xff"), kResultOk);
  // As a signed byte 0x80 is -128, which widens to 0xFF80, and 0xff is -1, which becomes 0xFFFF.
  EXPECT_EQ(textOf(string_), (std::u16string{u'A', char16_t(0xFF80), char16_t(0xFFFF)}));
  EXPECT_EQ(capacityOf(string_), 8) << "exactly 2 * (bytes + 1)";
}

TEST_F(UnicodeStringTest, ResizeBufferRoundsAndShrinksAndFrees) {
  ASSERT_TRUE(string_->resizeBuffer(40, false));
  EXPECT_EQ(capacityOf(string_), 96);  // 82 bytes -> 96
  ASSERT_TRUE(string_->resizeBuffer(3, false));
  EXPECT_EQ(capacityOf(string_), 32) << "a shrinking request reallocates";
  // True asks for the exact size, 2 * (3 + 1) = 8 bytes, where false gave 32.
  ASSERT_TRUE(string_->resizeBuffer(3, true));
  EXPECT_EQ(capacityOf(string_), 8);
  // 2 * (INT32_MAX + 1) is 2^32 and does not fit an int32_t; the refusal leaves the capacity as it
  // was.
  EXPECT_FALSE(string_->resizeBuffer(INT32_MAX, false)) << "refused, not wrapped";
  EXPECT_EQ(capacityOf(string_), 8);
  ASSERT_TRUE(string_->resizeBuffer(0, false));
  EXPECT_EQ(string_->chars(), nullptr);
  EXPECT_EQ(capacityOf(string_), 0);
}

TEST_F(UnicodeStringTest, QueryInterfaceCountsReferencesExceptForInternal) {
  IString* string = string_;
  void* out = nullptr;
  ASSERT_EQ(string->queryInterface(IStringInternal::iid, &out), kResultOk);
  EXPECT_EQ(static_cast<IStringInternal*>(out)->getObject(), string_->asUnknown());
  EXPECT_EQ(string->retain(), 2u) << "IStringInternal adds no reference";
  string->release();
  // The count is back at 1 here. This query makes it 2 and the probe 3, so both the probe and the
  // formatter pointer must be released.
  ASSERT_EQ(string->queryInterface(IStringFormatter::iid, &out), kResultOk);
  EXPECT_EQ(string->retain(), 3u);
  string->release();
  static_cast<IStringFormatter*>(out)->release();
  ASSERT_EQ(string->queryInterface(IString::iid, &out), kResultOk);
  EXPECT_EQ(out, string);
  EXPECT_EQ(string->release(), 1u);
  EXPECT_EQ(internalString(string), string_);
}

TEST(EmptyStringTest, IsSharedAndNotCountedByGetters) {
  IString* a = GetEmptyString();
  IString* b = GetEmptyString();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Others may hold the empty string too, so the count is compared with an earlier reading and not
  // with a fixed number.
  uint32_t count = a->retain();
  a->release();
  GetEmptyString();
  EXPECT_EQ(a->retain(), count);
  a->release();
}

TEST(StringValueTest, CopyOnWriteLeavesOtherValuesUntouched) {
  String first;
  EXPECT_TRUE(first.isEmpty());
  EXPECT_EQ(first.get(), GetEmptyString());
  ASSERT_EQ(first.assign(u"hello"), kResultOk);
  EXPECT_NE(first.get(), GetEmptyString()) << "the shared empty string is never changed";
  EXPECT_TRUE(GetEmptyString()->isEmpty());

  String second = first;
  EXPECT_EQ(second.get(), first.get());
  // The object has two holders here, so the assignment moves second to another object and first
  // keeps its text.
  ASSERT_EQ(second.assign(u"world"), kResultOk);
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(std::u16string(first.text()), u"hello");
  EXPECT_EQ(std::u16string(second.text()), u"world");

  // Alone with its object, a value changes it in place.
  IString* before = second.get();
  ASSERT_EQ(second.assign(u"again"), kResultOk);
  EXPECT_EQ(second.get(), before);
  EXPECT_EQ(second.length(), 5);
}

TEST(StringValueTest, TextPointerFollowsTheObjectsChars) {
  PlatformUnicodeString* object = PlatformUnicodeString::create();
  String value = String::adopt(object);
  EXPECT_EQ(value.text(), nullptr);
  object->assign(u"abc", -1);
  EXPECT_EQ(value.text(), object->chars()) << "read without a call";
  String copy(value);
  // Self-assignment keeps the reference (through a reference: clang warns
  // of copy = copy).
  const String& same = copy;
  copy = same;
  EXPECT_EQ(object->retain(), 3u);
  object->release();
  copy.clear();
  EXPECT_EQ(copy.get(), GetEmptyString());
}

}  // namespace
}  // namespace ryx
