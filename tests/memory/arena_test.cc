// One arena on its own: boundary tags, coalescing, region growth and
// release, trimming and direct regions.
#include "memory/arena.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "memory/block.h"
#include "memory/memory_system.h"
#include "support/block_words.h"

namespace ryx::memory {
namespace {

using testing_support::chunkSizeOf;
using testing_support::headerOf;

// The tests call the arena's methods directly, so the fixture takes its lock once and holds it for
// the whole test. TearDown gives the lock back before destroy, because the lock is part of the
// arena.
class ArenaTest : public testing::Test {
 protected:
  void SetUp() override {
    arena_ = Arena::create(0, processMagic());
    ASSERT_NE(arena_, nullptr);
    arena_->lock().acquire();
  }
  void TearDown() override {
    arena_->lock().release();
    arena_->destroy();
  }
  // Chunks with a region of their own take a different way out than those carved from a shared
  // region, and the chunk itself says which it is. Blocks that may be of either kind go through
  // here.
  void release(void* block) {
    Chunk* chunk = Chunk::of(block);
    if (chunk->isDirect()) {
      arena_->freeDirect(chunk);
    } else {
      arena_->freeChunk(chunk);
    }
  }
  Arena* arena_ = nullptr;
};

TEST_F(ArenaTest, NeighboursTrackEachOthersUseAndCoalesce) {
  void* first = arena_->allocate(20000);
  void* second = arena_->allocate(20000);
  void* third = arena_->allocate(20000);
  // 20000 bytes plus overhead, rounded to a multiple of 16, make a chunk of 20016, so blocks
  // allocated in a row lie exactly that far apart.
  ASSERT_EQ(static_cast<char*>(second), static_cast<char*>(first) + 20016);
  ASSERT_EQ(static_cast<char*>(third), static_cast<char*>(second) + 20016);
  EXPECT_EQ(headerOf(second) & (kInUse | kPrevInUse), kInUse | kPrevInUse);
  size_t footer;
  // A chunk starts 16 bytes before its block, so this address is the start of the third chunk. Its
  // first word holds the footer of the second one: the arena's address combined with the magic
  // value.
  std::memcpy(&footer, static_cast<char*>(second) - 16 + 20016, sizeof footer);
  EXPECT_EQ(footer, reinterpret_cast<uintptr_t>(arena_) ^ processMagic());

  release(first);
  EXPECT_EQ(headerOf(second) & kPrevInUse, 0u);
  EXPECT_EQ(headerOf(first), size_t{20016} | kPrevInUse) << "free: size and the bit of the chunk before";
  // The third block merges with the free rest of the region. The second then has free chunks on
  // both sides and joins them all, so this order covers merging in both directions.
  release(third);
  release(second);
  // All three and the rest of the region are one free chunk again.
  EXPECT_EQ(arena_->allocate(20000), first);
  EXPECT_EQ(headerOf(first) & kPrevInUse, kPrevInUse);
}

TEST_F(ArenaTest, ShrinksAndGrowsInPlaceWhenTheNeighbourAllows) {
  auto* block = static_cast<unsigned char*>(arena_->allocate(10000));
  std::memset(block, 0x3C, 10000);
  void* blocker = arena_->allocate(100);
  // Shrinking frees the tail in place; growing back into it stays in place.
  EXPECT_EQ(arena_->reallocate(Chunk::of(block), 2000), block);
  EXPECT_EQ(chunkSizeOf(block), 2016u);
  EXPECT_EQ(arena_->reallocate(Chunk::of(block), 9000), block);
  EXPECT_EQ(block[1999], 0x3C);
  // Beyond the blocker it has to move, keeping the contents.
  auto* moved = static_cast<unsigned char*>(arena_->reallocate(Chunk::of(block), 50000));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, block);
  EXPECT_EQ(moved[0], 0x3C);
  EXPECT_EQ(moved[1999], 0x3C);
  release(moved);
  release(blocker);
}

TEST_F(ArenaTest, StepwiseGrowthAtTheEndOfFreeSpaceStaysInPlace) {
  auto* block = static_cast<unsigned char*>(arena_->allocate(9000));
  block[8999] = static_cast<unsigned char>(9000);
  for (size_t size = 9032; size <= 60000; size += 32) {
    auto* grown = static_cast<unsigned char*>(arena_->reallocate(Chunk::of(block), size));
    ASSERT_EQ(grown, block) << size;
    grown[size - 1] = static_cast<unsigned char>(size);
    ASSERT_EQ(grown[size - 33], static_cast<unsigned char>(size - 32));
  }
  // The rest of the region is still one free chunk right behind the block.
  void* after = arena_->allocate(100000);
  EXPECT_EQ(static_cast<unsigned char*>(after), block + chunkSizeOf(block));
  release(after);
  release(block);
  EXPECT_EQ(arena_->allocate(900000), block) << "everything coalesced again";
}

TEST_F(ArenaTest, GrowsByRegionsAndGivesBackAllButOneSpare) {
  size_t initial = arena_->mappedBytes();
  EXPECT_EQ(initial, kGranularity);
  std::vector<void*> blocks;
  // A region of 1 MiB holds ten such blocks, so 200 of them need about twenty regions, comfortably
  // above the fifteen checked below.
  for (int i = 0; i < 200; ++i) {  // about 20 MiB in blocks below the direct threshold
    void* block = arena_->allocate(100000);
    ASSERT_NE(block, nullptr);
    std::memset(block, i, 100000);
    blocks.push_back(block);
  }
  EXPECT_GT(arena_->mappedBytes(), 15 * kGranularity);
  EXPECT_EQ(arena_->directBytes(), 0u);
  for (void* block : blocks) release(block);
  EXPECT_LE(arena_->mappedBytes(), initial + kGranularity) << "only the first region and one spare stay";
}

TEST_F(ArenaTest, LargeRequestsWithoutRoomGetDirectRegions) {
  // 2 MiB plus overhead no longer fits two units of 1 MiB, hence the three units expected below.
  void* block = arena_->allocate(2 << 20);
  ASSERT_NE(block, nullptr);
  Chunk* chunk = Chunk::of(block);
  EXPECT_TRUE(chunk->isDirect());
  EXPECT_EQ(headerOf(block) & kInUse, kInUse);
  EXPECT_EQ(arena_->directBytes(), 3 * kGranularity) << "size plus overhead, rounded up to 1 MiB";
  EXPECT_GE(chunk->size() - kChunkOverhead, size_t{2} << 20);
  // A large request that fits the free space is served from it.
  void* inside = arena_->allocate(300000);
  ASSERT_NE(inside, nullptr);
  EXPECT_FALSE(Chunk::of(inside)->isDirect());
  release(inside);
  release(block);
  EXPECT_EQ(arena_->directBytes(), 0u);
}

TEST_F(ArenaTest, DamagedFreeListLinksAreReportedAndLeftAlone) {
  void* before = arena_->allocate(1000);
  // Both neighbours stay in use, so freeing this block cannot merge it with anything and it enters
  // a free list as a chunk of its own.
  void* damaged = arena_->allocate(1000);
  void* after = arena_->allocate(1000);
  release(damaged);
  // The free chunk's forward link now leads to a chunk that does not link back.
  Chunk stray = {};
  // The stray chunk is zeroed, so its back link does not lead to the damaged one. That mismatch is
  // what the arena has to notice before it unlinks the chunk.
  Chunk::of(damaged)->fd = &stray;
  char expected[64];
  std::snprintf(expected, sizeof expected, "Fatal Memory System Error at %p\n", static_cast<void*>(arena_));
  testing::internal::CaptureStdout();
  // Asking for the same size makes the damaged chunk the natural candidate, so its links get
  // checked.
  void* block = arena_->allocate(1000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  ASSERT_NE(block, nullptr) << "the allocation goes on elsewhere";
  EXPECT_NE(block, damaged);
  EXPECT_EQ(Chunk::of(damaged)->fd, &stray) << "the damaged link is left alone";
  std::memset(block, 0, 1000);
  release(block);
  release(before);
  release(after);
}

TEST(ArenaCapacityTest, LargeFirstRegionsAreTrimmedWhenFree) {
  Arena* arena = Arena::create(8 << 20, processMagic());
  ASSERT_NE(arena, nullptr);
  arena->lock().acquire();
  EXPECT_GE(arena->mappedBytes(), size_t{8} << 20);
  // Larger than the free space of an ordinary region, yet not direct: the first region was created
  // big enough to serve it.
  void* block = arena->allocate(8 << 20);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(Chunk::of(block)->isDirect());
  arena->freeChunk(Chunk::of(block));
  EXPECT_EQ(arena->mappedBytes(), kGranularity) << "free space above 2 MiB went back";
  // The part that remains after trimming must still be in order, so it is used once more and
  // written to from end to end.
  void* again = arena->allocate(500000);
  ASSERT_NE(again, nullptr);
  std::memset(again, 1, 500000);
  arena->freeChunk(Chunk::of(again));
  arena->lock().release();
  arena->destroy();
}

TEST_F(ArenaTest, RandomChurnKeepsEveryBlockIntact) {
  // The fixed seed gives the same sequence in each run, so a failure can be repeated from the step
  // number.
  std::mt19937 random(12345);
  struct Live {
    unsigned char* block;
    size_t size;
    unsigned char tag;
  };
  std::vector<Live> live;
  // Samples every 61st byte to stay fast, and the very last one, where an overrun from the chunk
  // behind would show first.
  auto check = [](const Live& l) {
    for (size_t i = 0; i < l.size; i += 61) {
      if (l.block[i] != l.tag) return false;
    }
    return l.block[l.size - 1] == l.tag;
  };
  for (int step = 0; step < 20000; ++step) {
    unsigned action = random() % 8;
    // Half of the actions allocate, as does any action while nothing is live. Of the rest, 4 to 6
    // release a block and 7 reallocates it.
    if (live.empty() || action < 4) {
      size_t size = 1 + random() % ((random() % 16 == 0) ? 400000 : 3000);
      auto* block = static_cast<unsigned char*>(arena_->allocate(size));
      ASSERT_NE(block, nullptr);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
      // The low byte of the step, so blocks made close together carry different tags and an
      // overlap is noticed.
      unsigned char tag = static_cast<unsigned char>(step);
      std::memset(block, tag, size);
      live.push_back({block, size, tag});
    } else {
      size_t index = random() % live.size();
      ASSERT_TRUE(check(live[index])) << "step " << step;
      // Direct blocks are not passed to reallocate here; for them action 7 falls through to the
      // release below.
      if (action == 7 && !Chunk::of(live[index].block)->isDirect()) {
        size_t size = 1 + random() % 6000;
        auto* moved = static_cast<unsigned char*>(arena_->reallocate(Chunk::of(live[index].block), size));
        ASSERT_NE(moved, nullptr);
        // Contents are kept up to the smaller of the two sizes: going from 3000 to 500 keeps 500
        // bytes, so byte 499 must still have the tag.
        size_t kept = size < live[index].size ? size : live[index].size;
        ASSERT_EQ(moved[kept - 1], live[index].tag);
        // The whole new size is filled again, since a grown part holds no tag yet and the next
        // check would fail on it.
        std::memset(moved, live[index].tag, size);
        live[index].block = moved;
        live[index].size = size;
        continue;
      }
      release(live[index].block);
      // The last entry takes the place of the released one, which avoids shifting the vector; the
      // order of live blocks does not matter.
      live[index] = live.back();
      live.pop_back();
    }
  }
  for (const Live& l : live) {
    ASSERT_TRUE(check(l));
    release(l.block);
  }
  // With everything released, at most the first region and one spare may remain, even after this
  // much mixing of sizes.
  EXPECT_LE(arena_->mappedBytes(), 2 * kGranularity);
  EXPECT_EQ(arena_->directBytes(), 0u);
}

}  // namespace
}  // namespace ryx::memory
