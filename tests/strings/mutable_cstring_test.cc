#include "strings/mutable_cstring.h"

#include <gtest/gtest.h>

#include <string>

#include "strings/unicode_string.h"
#include "support/held.h"
#include "support/platform_rules.h"

namespace ryx {
namespace {

using testing_support::held;

// The cast is unchecked, so pass only strings that are MutableCString objects, as those from
// CreateMutableCString and clone are here.
int32_t capacityOf(IMutableCString* string) { return static_cast<MutableCString*>(string)->capacity(); }

// The capacity is ((length + 1) & ~15) + 16: 14 characters need 15 bytes and get 16, while 15 need
// 16 and get 32. A null or empty text gets no block at all.
TEST(MutableCStringTest, CreateFollowsTheBlockRule) {
  static const struct {
    const char* text;
    int32_t capacity;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"abc", 16},
      {"0123456789abcd", 16},   // 14 bytes and a NUL fit
      {"0123456789abcde", 32},  // 15 bytes: 16 needed, strictly more is taken
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    IMutableCString* string = CreateMutableCString(c.text);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(capacityOf(string), c.capacity);
    if (c.capacity == 0) {
      EXPECT_EQ(string->getText(), nullptr);
    } else {
      ASSERT_NE(string->getText(), nullptr);
      EXPECT_STREQ(string->getText(), c.text);
      EXPECT_NE(string->getText(), c.text) << "a copy, not the caller's bytes";
    }
    // A result of 0 shows that the creator's reference was the only one.
    EXPECT_EQ(string->release(), 0u);
  }
}

TEST(MutableCStringTest, ResizeKeepsTheBlockWhenTheSizeIsUnchanged) {
  IMutableCString* string = CreateMutableCString("abc");
  char* block = string->getText();
  EXPECT_TRUE(string->resize(10));  // ((11) & ~15) + 16 = 16 as before
  EXPECT_EQ(string->getText(), block);
  EXPECT_STREQ(string->getText(), "abc");
  EXPECT_TRUE(string->resize(40));
  EXPECT_EQ(capacityOf(string), 48);
  EXPECT_STREQ(string->getText(), "abc") << "resizing keeps the bytes";
  EXPECT_TRUE(string->resize(0));
  EXPECT_EQ(string->getText(), nullptr);
  EXPECT_EQ(capacityOf(string), 0);
  // Adding the NUL to INT32_MAX would overflow 32 bits, so the size has to be checked before that
  // sum is used.
  EXPECT_FALSE(string->resize(INT32_MAX)) << "too large a block is refused, not wrapped";
  EXPECT_EQ(string->getText(), nullptr);
  string->release();
}

TEST(MutableCStringTest, CloneCopiesTheText) {
  auto string = held(CreateMutableCString("hello"));
  IMutableCString* copy = string->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->getText(), "hello");
  EXPECT_NE(copy->getText(), string->getText());
  copy->getText()[0] = 'j';
  EXPECT_STREQ(string->getText(), "hello");
  copy->release();
  string->resize(0);
  IMutableCString* emptyCopy = string->clone();
  EXPECT_EQ(emptyCopy->getText(), nullptr);
  emptyCopy->release();
  // A block that a caller filled without a NUL: the clone stays inside it.
  string->resize(5);
  memset(string->getText(), 'x', static_cast<size_t>(capacityOf(string.get())));
  IMutableCString* bounded = string->clone();
  ASSERT_NE(bounded, nullptr);
  EXPECT_EQ(std::string(bounded->getText()), std::string(15, 'x'));
  bounded->release();
}

TEST(MutableCStringTest, QueryInterfaceAnswersItsInterfaceAndIUnknown) {
  IMutableCString* string = CreateMutableCString("a");
  void* out = nullptr;
  EXPECT_EQ(string->queryInterface(IMutableCString::iid, &out), kResultOk);
  EXPECT_EQ(out, string);
  // A successful query adds a reference, which is dropped here so that the final release frees the
  // string.
  static_cast<IUnknown*>(out)->release();
  EXPECT_EQ(string->queryInterface(IUnknown::iid, &out), kResultOk);
  static_cast<IUnknown*>(out)->release();
  EXPECT_EQ(string->queryInterface(IString::iid, &out), kNoInterface);
  EXPECT_EQ(out, nullptr);
  string->release();
}

// The caller-side value.

TEST(CStringValueTest, CopyOfALiteralOwnsItsText) {
  char literal[] = "abc";
  CString fromLiteral(literal);
  EXPECT_EQ(fromLiteral.text(), literal) << "nothing copied yet";
  EXPECT_EQ(fromLiteral.get(), nullptr);
  CString copy(fromLiteral);
  ASSERT_NE(copy.get(), nullptr);
  EXPECT_NE(copy.text(), literal);
  EXPECT_STREQ(copy.text(), "abc");
  copy.append("d");
  EXPECT_STREQ(copy.text(), "abcd");
  EXPECT_STREQ(literal, "abc");
  // An empty literal never leaves a pointer to it in a copy.
  CString emptyLiteral("");
  CString emptyCopy(emptyLiteral);
  EXPECT_TRUE(emptyCopy.isEmpty());
  EXPECT_EQ(emptyCopy.get(), nullptr);
  EXPECT_EQ(emptyCopy.text(), nullptr);
}

TEST(CStringValueTest, CopiesShareUntilOneChanges) {
  CString a;
  a.append("shared");
  CString b = a;
  EXPECT_EQ(b.get(), a.get());
  EXPECT_EQ(b.text(), a.text());
  b.append("!");
  EXPECT_NE(b.get(), a.get());
  EXPECT_STREQ(a.text(), "shared");
  EXPECT_STREQ(b.text(), "shared!");
  // A value that alone holds its object changes it in place.
  IMutableCString* before = b.get();
  b.append("?");
  EXPECT_EQ(b.get(), before);
  EXPECT_STREQ(b.text(), "shared!?");
  // Assignment retains before releasing, self-assignment included.
  a = b;
  const CString& same = a;  // (through a reference: clang warns of a = a)
  a = same;
  EXPECT_EQ(a.get(), b.get());
  EXPECT_STREQ(a.text(), "shared!?");
}

TEST(CStringValueTest, AppendBytes) {
  CString value;
  value.append(nullptr, 5);
  value.append("", -1);
  EXPECT_EQ(value.get(), nullptr) << "nothing appended, nothing made";
  value.append("abcdef", 3);
  EXPECT_STREQ(value.text(), "abc");
  // The source's NUL is overwritten by the append itself, so the length has to be fixed before any
  // byte is written.
  value.append(value.text());  // a source inside the value's own text
  EXPECT_STREQ(value.text(), "abcabc");
  std::string longText(100, 'z');
  value.append(value.text() + 3, 3);
  value.append(longText.c_str());
  EXPECT_EQ(std::string(value.text()), "abcabcabc" + longText);
  EXPECT_EQ(value.length(), 109);
}

TEST(CStringValueTest, AppendStringInAnEncoding) {
  String text;
  ASSERT_EQ(text.assign(u"caf\u00e9"), kResultOk);
  static const struct {
    TextEncoding encoding;
    const char* expected;
  } cases[] = {
      {kEncodingUtf8, "x:caf\xC3\xA9"},
      {kEncodingSystem, testing_support::systemIsUtf8() ? "x:caf\xC3\xA9" : "x:caf\xE9"},  // room for 3 bytes a unit
      {kEncodingLatin1, "x:caf\xE9"},
      {kEncodingAscii, "x:caf?"},  // or the system's best fit, below
      {kEncodingUtf16LE, "x:"},    // refused by toCString: nothing appended
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    CString value("x:");
    value.append(text, c.encoding);
    std::string out = value.text() ? value.text() : "";
    if (c.encoding == kEncodingAscii && testing_support::convertsBestFit()) {
      EXPECT_EQ(out, "x:cafe");
    } else {
      EXPECT_EQ(out, c.expected);
    }
  }
  // A value without a block yet is still NUL-terminated after a refusal.
  CString empty;
  empty.append(text, kEncodingUtf16BE);
  EXPECT_TRUE(empty.isEmpty());
  empty.append(String(), kEncodingUtf8);
  EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
}  // namespace ryx
