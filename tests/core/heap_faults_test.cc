#include "core/heap_faults.h"

#include <gtest/gtest.h>

#include "core/heap.h"
#include "strings/unicode_string.h"
#include "support/heap_faults.h"

namespace ryx {
namespace {

TEST(HeapFaultsTest, RefusesTheChosenCallAndCountsBlocks) {
  int64_t before = heap::faults::outstanding();
  heap::faults::failAt(2);
  void* first = heap::allocate(16);
  void* second = heap::allocate(16);
  // Resizing null acts as an allocation and is counted as one, which makes this the third call;
  // only the second is refused, so two blocks remain.
  void* third = heap::resize(nullptr, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_TRUE(heap::faults::failed());
  EXPECT_EQ(heap::faults::calls(), 3);
  EXPECT_EQ(heap::faults::outstanding(), before + 2);
  heap::faults::failAt(1);
  EXPECT_EQ(heap::resize(first, 4096), nullptr) << "a refused resize keeps the block";
  heap::faults::failAt(0);
  heap::free(first);
  heap::freeSized(third, 16);
  EXPECT_EQ(heap::faults::outstanding(), before);
}

TEST(HeapFaultsTest, StringOperationsFailCleanlyAndKeepTheirText) {
  auto string = testing_support::held(PlatformUnicodeString::create());
  ASSERT_EQ(string->assign(u"kept", -1), kResultOk);
  testing_support::forEachAllocationFailure([&] {
    tresult result = string->assign(u"a text longer than sixteen units", -1);
    if (heap::faults::failed()) {
      EXPECT_EQ(result, kOutOfMemory);
      EXPECT_EQ(std::u16string(string->chars()), u"kept");
    } else {
      EXPECT_EQ(result, kResultOk);
      string->assign(u"kept", -1);
    }
  });
  testing_support::forEachAllocationFailure([&] {
    IString* copy = string->clone();
    if (heap::faults::failed()) {
      EXPECT_EQ(copy, nullptr) << "no half-built clone";
    } else {
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->getLength(), 4);
    }
    if (copy) copy->release();
  });
}

}  // namespace
}  // namespace ryx
