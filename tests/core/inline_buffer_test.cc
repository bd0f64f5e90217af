#include "core/inline_buffer.h"

#include <gtest/gtest.h>

#include "core/heap_faults.h"
#include "core/sticky_failure.h"

namespace {

using ryx::DoublingGrowth;
using ryx::ExactGrowth;
using ryx::InlineBuffer;
namespace faults = ryx::heap::faults;

// Entries 0, 1, 2, ... so that a lost or moved entry shows.
template <class Buffer>
void appendSequence(Buffer& buffer, int from, int count) {
  for (int i = from; i < from + count; ++i) ASSERT_TRUE(buffer.append(static_cast<char16_t>(i)));
}

template <class Buffer>
void expectSequence(const Buffer& buffer, int count) {
  ASSERT_EQ(buffer.count(), count);
  for (int i = 0; i < count; ++i) ASSERT_EQ(buffer.data()[i], static_cast<char16_t>(i)) << "entry " << i;
}

TEST(InlineBufferTest, DoublingGrowthRule) {
  static const struct {
    int64_t capacity, needed, next;
  } cases[] = {
      {8, 9, 16},         // doubles
      {8, 16, 16},        // doubling is enough
      {8, 17, 17},        // more than twice: what is needed
      {60, 61, 100},      // capped at kMost
      {100, 100 + 1, 0},  // beyond kMost: refused
      {8, 101, 0},        // a single request beyond kMost
      {8, INT32_MAX + 1LL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " to hold " << c.needed);
    EXPECT_EQ((DoublingGrowth<100>::next(c.capacity, c.needed)), c.next);
  }
  EXPECT_EQ((ExactGrowth<100>::next(8, 9)), 9);
  EXPECT_EQ((ExactGrowth<100>::next(8, 100)), 100);
  EXPECT_EQ((ExactGrowth<100>::next(8, 101)), 0);
}

TEST(InlineBufferTest, StaysInlineUntilFullThenKeepsItsContentOnTheHeap) {
  int64_t before = faults::outstanding();
  {
    InlineBuffer<char16_t, 8, DoublingGrowth<INT32_MAX>> buffer;
    EXPECT_EQ(buffer.capacity(), 8);
    appendSequence(buffer, 0, 8);
    EXPECT_FALSE(buffer.onHeap());
    EXPECT_EQ(faults::outstanding(), before);
    appendSequence(buffer, 8, 1);  // moves to a block of 16
    EXPECT_TRUE(buffer.onHeap());
    EXPECT_EQ(buffer.capacity(), 16);
    EXPECT_EQ(faults::outstanding(), before + 1);
    char16_t run[40];
    for (int i = 0; i < 40; ++i) run[i] = static_cast<char16_t>(9 + i);
    ASSERT_TRUE(buffer.append(run, 40));  // 49 > 32: resized to what is needed
    EXPECT_EQ(buffer.capacity(), 49);
    char16_t* room = buffer.extend(3);
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 3; ++i) room[i] = static_cast<char16_t>(49 + i);
    EXPECT_EQ(buffer.capacity(), 98);
    expectSequence(buffer, 52);

    buffer.truncate(10);
    expectSequence(buffer, 10);
    buffer.clear();  // keeps the block
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_TRUE(buffer.onHeap());
    EXPECT_EQ(buffer.capacity(), 98);
    appendSequence(buffer, 0, 3);
    expectSequence(buffer, 3);
    buffer.reset();  // gives it back
    EXPECT_FALSE(buffer.onHeap());
    EXPECT_EQ(buffer.capacity(), 8);
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_EQ(faults::outstanding(), before);
    appendSequence(buffer, 0, 20);  // grows again after a reset
    expectSequence(buffer, 20);
  }
  EXPECT_EQ(faults::outstanding(), before) << "the destructor frees the block";
}

TEST(InlineBufferTest, RefusedGrowthLeavesEverythingAsItWas) {
  // Refused while inline (the first block) and while on the heap (a resize).
  for (int filled : {8, 16}) {
    SCOPED_TRACE(testing::Message() << filled << " entries");
    int64_t before = faults::outstanding();
    {
      InlineBuffer<char16_t, 8, DoublingGrowth<INT32_MAX>> buffer;
      appendSequence(buffer, 0, filled);
      int32_t capacity = buffer.capacity();
      const char16_t* data = buffer.data();
      const char16_t more[3] = {1, 2, 3};

      faults::failAt(1);
      EXPECT_FALSE(buffer.append(char16_t{7}));
      EXPECT_TRUE(faults::failed());
      faults::failAt(1);
      EXPECT_FALSE(buffer.append(more, 3));
      faults::failAt(1);
      EXPECT_EQ(buffer.extend(1), nullptr);
      faults::failAt(1);
      EXPECT_FALSE(buffer.reserve(1));
      faults::failAt(0);

      EXPECT_EQ(buffer.capacity(), capacity);
      EXPECT_EQ(buffer.data(), data);
      expectSequence(buffer, filled);
      EXPECT_TRUE(buffer.reserve(0)) << "no room needed, nothing to refuse";
      appendSequence(buffer, filled, 1);  // and it grows once the heap gives
      expectSequence(buffer, filled + 1);
    }
    EXPECT_EQ(faults::outstanding(), before);
  }
}

TEST(InlineBufferTest, TheRuleBoundsTheContent) {
  InlineBuffer<char, 4, DoublingGrowth<10>> buffer;
  ASSERT_TRUE(buffer.append("abcdefg", 7));  // 4 -> 8
  EXPECT_EQ(buffer.capacity(), 8);
  ASSERT_TRUE(buffer.append("hi", 2));  // capped: 10, not 16
  EXPECT_EQ(buffer.capacity(), 10);
  ASSERT_TRUE(buffer.append('j'));
  faults::failAt(1);  // the refusal is the rule's: the heap is not asked
  EXPECT_FALSE(buffer.append('k'));
  EXPECT_FALSE(buffer.append("kl", 2));
  EXPECT_EQ(buffer.extend(1), nullptr);
  EXPECT_FALSE(faults::failed());
  faults::failAt(0);
  EXPECT_EQ(buffer.count(), 10);
  EXPECT_EQ(memcmp(buffer.data(), "abcdefghij", 10), 0);

  // A request that would overflow an int32 count is refused, not wrapped.
  InlineBuffer<char, 4, ExactGrowth<>> exact;
  ASSERT_TRUE(exact.append("xyz", 3));
  EXPECT_FALSE(exact.reserve(INT32_MAX));
  EXPECT_EQ(exact.count(), 3);
  ASSERT_TRUE(exact.reserve(10));
  EXPECT_EQ(exact.capacity(), 13) << "exactly what is needed";
  EXPECT_EQ(memcmp(exact.data(), "xyz", 3), 0);
}

// A rule of the user's own: asked with the current capacity and the need.
struct PowerOfTwoGrowth {
  static int64_t next(int64_t capacity, int64_t needed) {
    while (capacity < needed) capacity *= 2;
    return capacity > 64 ? 0 : capacity;
  }
};

TEST(InlineBufferTest, UsesTheOwnersRule) {
  InlineBuffer<char16_t, 4, PowerOfTwoGrowth> buffer;
  appendSequence(buffer, 0, 5);
  EXPECT_EQ(buffer.capacity(), 8);
  ASSERT_NE(buffer.extend(30), nullptr);
  EXPECT_EQ(buffer.capacity(), 64);
  EXPECT_EQ(buffer.extend(30), nullptr);
  EXPECT_EQ(buffer.count(), 35);
}

TEST(StickyFailureTest, StaysSetUntilReset) {
  ryx::StickyFailure failure;
  EXPECT_TRUE(failure.ok());
  EXPECT_TRUE(failure.check(true));
  EXPECT_FALSE(failure.failed());
  EXPECT_FALSE(failure.check(false));
  EXPECT_TRUE(failure.failed());
  EXPECT_FALSE(failure.check(true)) << "a later success does not clear it";
  EXPECT_FALSE(failure.ok());
  failure.reset();
  EXPECT_TRUE(failure.ok());
  EXPECT_FALSE(failure.fail());
  EXPECT_TRUE(failure.failed());
}

}  // namespace
