#include "core/ref_array.h"

#include <gtest/gtest.h>

#include "core/heap_faults.h"
#include "core/object.h"

namespace ryx {
namespace {

int ended = 0;

// Counts its end in `ended`.
class Entry final : public ObjectImpl<> {
 public:
  static Entry* create() { return new (std::nothrow) Entry; }
  uint32_t references() {
    retain();
    return release();
  }

 private:
  ~Entry() override { ++ended; }
};

RefPtr<Entry> made() { return RefPtr<Entry>::adopt(Entry::create()); }

TEST(RefArrayTest, HoldsOneReferenceEachAndReleasesThemAtTheEnd) {
  ended = 0;
  RefPtr<Entry> kept = made();
  {
    RefArray<Entry, 2> array;
    ASSERT_TRUE(array.append(kept));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(array.append(made()));  // grows twice
    EXPECT_EQ(array.count(), 5);
    EXPECT_EQ(array[0], kept.get());
    EXPECT_EQ(kept->references(), 2u) << "ours and the array's";
    EXPECT_EQ(ended, 0);
  }
  EXPECT_EQ(ended, 4) << "the array's own entries end with it";
  EXPECT_EQ(kept->references(), 1u);
}

TEST(RefArrayTest, ARefusedAppendReleasesTheReference) {
  ended = 0;
  RefArray<Entry, 2> array;
  ASSERT_TRUE(array.append(made()));
  ASSERT_TRUE(array.append(made()));
  RefPtr<Entry> kept = made();
  heap::faults::failAt(1);
  EXPECT_FALSE(array.append(kept));
  EXPECT_TRUE(heap::faults::failed());
  heap::faults::failAt(0);
  EXPECT_EQ(array.count(), 2);
  EXPECT_EQ(kept->references(), 1u) << "the refused copy's reference is not kept";
  EXPECT_EQ(ended, 0);
}

RefArray<Entry, 4>* clearing = nullptr;
int seenWhileClearing = -1;

TEST(RefArrayTest, ClearTakesTheEntriesOutFirstThenVisitsAndReleasesEach) {
  ended = 0;
  RefArray<Entry, 4> array;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(array.append(made()));
  Entry* last = array[2];
  RefPtr<Entry> held(last);  // survives the clear, as a caller's reference would
  clearing = &array;
  int visited = 0;
  array.clear([&](Entry* entry) {
    seenWhileClearing = clearing->count();
    EXPECT_EQ(ended, visited) << "each entry is visited before it is released";
    if (visited == 2) {
      EXPECT_EQ(entry, last);
    }
    ++visited;
  });
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(seenWhileClearing, 0) << "the array is empty while its entries are released";
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(held->references(), 1u);
  EXPECT_EQ(array.count(), 0);
  ASSERT_TRUE(array.append(made())) << "usable again after a clear";
}

}  // namespace
}  // namespace ryx
