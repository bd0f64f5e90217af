/*
 * Checks the tables that give each distinct text one shared String or CString, so that callers can
 * compare constants by pointer. Entries stay in the tables from one test to the next, so the tests
 * compare counts taken before and after rather than fixed totals, and texts that are counted must
 * be new to the process. The tests go from single lookups through copies and racing threads to the
 * teardown, which empties both tables and therefore has to run last.
 */
#include "strings/constant_string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/module.h"
#include "support/string_values.h"

namespace ryx {
namespace {

using testing_support::textOf;

TEST(ConstantStringTest, SameTextSamePointer) {
  const String* div = GetConstantString("div");
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(GetConstantString("div"), div);
  std::string copy = "div";  // another pointer to the same text
  EXPECT_EQ(GetConstantString(copy.c_str()), div);
  const String* upper = GetConstantString("Div");
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(upper, div);
  EXPECT_EQ(textOf(*div), u"div");
  EXPECT_EQ(textOf(*upper), u"Div");
}

TEST(ConstantStringTest, OnlyANewTextAddsAnEntry) {
  int32_t before = constantStringCount();
  // The text must appear in no earlier test of this process, or the first call would find an entry
  // and the count would not grow.
  GetConstantString("only-a-new-text-adds-an-entry");
  EXPECT_EQ(constantStringCount(), before + 1);
  GetConstantString("only-a-new-text-adds-an-entry");
  EXPECT_EQ(constantStringCount(), before + 1);
}

TEST(ConstantStringTest, EmptyTextHasAnEmptyStringOfItsOwn) {
  const String* empty = GetConstantString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isEmpty());
  EXPECT_EQ(empty->text(), nullptr);
  // The entry has an object of its own rather than the one GetEmptyString gives, although its text
  // is null as well.
  EXPECT_NE(empty->get(), GetEmptyString());
}

TEST(ConstantStringTest, BytesAreWidenedAsSignedValues) {
  const String* value = GetConstantString("a\xE9");
  ASSERT_NE(value, nullptr);
  // The byte E9 is -23 as a signed value, and widening keeps the sign, so the unit is FFE9 and not
  // 00E9.
  EXPECT_EQ(textOf(*value), std::u16string(u"a\uFFE9"));
}

TEST(ConstantStringTest, ChangingACopyLeavesTheConstant) {
  const String* constant = GetConstantString("span");
  String copy = *constant;
  ASSERT_EQ(copy.append(u"-x"), kResultOk);
  EXPECT_EQ(textOf(copy), u"span-x");
  // The append must move the copy to another object; writing in place would change the text for
  // every holder of the constant.
  EXPECT_NE(copy.get(), constant->get());
  EXPECT_EQ(GetConstantString("span"), constant);
  EXPECT_EQ(textOf(*GetConstantString("span")), u"span");
}

TEST(ConstantStringTest, NullTextIsRefused) {
  EXPECT_EQ(GetConstantString(nullptr), nullptr);
  EXPECT_EQ(GetConstantCString(nullptr), nullptr);
}

TEST(ConstantCStringTest, SameTextSamePointerAndOneOwningObject) {
  const CString* first = GetConstantCString("element");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetConstantCString("element"), first);
  EXPECT_STREQ(first->text(), "element");
  ASSERT_NE(first->get(), nullptr);
  EXPECT_EQ(first->text(), first->get()->getText()) << "the value's text is its object's bytes";
  // The entry holds the only reference.
  EXPECT_EQ(first->get()->retain(), 2u);
  // retain returns the count after adding one, so 2 means that one reference existed before. This
  // release gives back the extra one.
  first->get()->release();
  EXPECT_NE(GetConstantCString("Element"), first);
}

TEST(ConstantCStringTest, EmptyTextHasNoObject) {
  const CString* empty = GetConstantCString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isEmpty());
  EXPECT_EQ(empty->get(), nullptr);
  // With no object to compare, the identity of the empty constant rests on the pointer to its
  // entry.
  EXPECT_EQ(GetConstantCString(""), empty);
}

TEST(ConstantCStringTest, ChangingACopyLeavesTheConstant) {
  const CString* constant = GetConstantCString("indent");
  CString copy = *constant;
  // The copy shares the constant's object until the append below, which must leave the shared
  // bytes alone.
  EXPECT_EQ(copy.get(), constant->get());
  copy.append("ed");
  EXPECT_STREQ(copy.text(), "indented");
  EXPECT_STREQ(constant->text(), "indent");
}

// Many threads ask at once for the same new texts, each in its own order:
// every caller must get the one entry per text.
TEST(ConstantTablesThreadsTest, RacingCallersGetTheSamePointer) {
  constexpr int kThreads = 12;
  constexpr int kTexts = 300;
  std::vector<std::string> texts;
  for (int i = 0; i < kTexts; ++i) texts.push_back("race-" + std::to_string(i));
  // Both tables of results get their full size before any thread starts, so no vector grows during
  // the race and each element has a single writer.
  std::vector<std::vector<const String*>> strings(kThreads, std::vector<const String*>(kTexts));
  std::vector<std::vector<const CString*>> cStrings(kThreads, std::vector<const CString*>(kTexts));
  int32_t stringsBefore = constantStringCount();
  int32_t cStringsBefore = constantCStringCount();
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int k = 0; k < kTexts; ++k) {
        // Thread 0 starts at text 0 and thread 1 at text 299, so new entries are added from both
        // ends and the two directions cross in the middle. Results are stored under i, the text's
        // index, so rows line up whatever the order.
        int i = (t % 2 == 0) ? k : kTexts - 1 - k;  // half the threads run backwards
        strings[t][i] = GetConstantString(texts[i].c_str());
        cStrings[t][i] = GetConstantCString(texts[i].c_str());
        // The text is readable without a lock.
        if (strings[t][i] && strings[t][i]->length() != static_cast<int32_t>(texts[i].size())) strings[t][i] = nullptr;
      }
    });
  }
  go.store(true, std::memory_order_release);
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kTexts; ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_NE(strings[0][i], nullptr);
    ASSERT_NE(cStrings[0][i], nullptr);
    for (int t = 1; t < kThreads; ++t) {
      // Row 0 is the reference: its pointers were checked for null above, so a null in another row
      // fails here.
      EXPECT_EQ(strings[t][i], strings[0][i]);
      EXPECT_EQ(cStrings[t][i], cStrings[0][i]);
    }
    EXPECT_STREQ(cStrings[0][i]->text(), texts[i].c_str());
  }
  // Each text was asked for by 12 threads, yet the count may grow by 300 only. A thread that lost
  // the race and added a second entry would raise it further.
  EXPECT_EQ(constantStringCount(), stringsBefore + kTexts);
  EXPECT_EQ(constantCStringCount(), cStringsBefore + kTexts);
}

// Last in the file: it ends the tables for the rest of this process.
TEST(ConstantTablesTeardownTest, TeardownReleasesEveryConstantButCopiesLive) {
  const String* constant = GetConstantString("kept-by-a-copy");
  const CString* cConstant = GetConstantCString("kept-by-a-copy");
  ASSERT_NE(constant, nullptr);
  ASSERT_NE(cConstant, nullptr);
  String copy = *constant;
  CString cCopy = *cConstant;
  // The count includes the reference this call adds, so it is released at once to leave two: the
  // entry's and the copy's.
  EXPECT_EQ(copy->retain(), 3u);  // entry, copy and this call
  copy->release();
  EXPECT_EQ(cCopy.get()->retain(), 3u);
  cCopy.get()->release();
  // After this the pointers to the constants are not used again; the remaining checks go through
  // the copies, which hold references of their own.
  module::runTeardown();
  EXPECT_EQ(constantStringCount(), 0);
  EXPECT_EQ(constantCStringCount(), 0);
  // Before the teardown the same call gave 3; now only the copy's reference and the one added here
  // remain.
  EXPECT_EQ(copy->retain(), 2u) << "the entry's reference was dropped";
  copy->release();
  EXPECT_EQ(cCopy.get()->retain(), 2u);
  cCopy.get()->release();
  EXPECT_EQ(textOf(copy), u"kept-by-a-copy");
  EXPECT_STREQ(cCopy.text(), "kept-by-a-copy");
}

}  // namespace
}  // namespace ryx
