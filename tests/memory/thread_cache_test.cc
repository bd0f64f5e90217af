// The calling thread's cache: classes, order of reuse, the budget and the
// double-free check.
#include "memory/thread_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "memory/block.h"
#include "memory/memory_system.h"
#include "memory/region_map.h"

namespace ryx::memory {
namespace {

// The calling thread's cache, bound and emptied.
ThreadCache* boundCache() {
  // Freeing null creates the cache if the thread has none yet. The result can still be null when
  // no cache slot is left, so callers assert it. Evicting with minimum age 0 takes every block,
  // whatever earlier tests left behind.
  free(nullptr);
  ThreadCache* cache = threadCache();
  if (cache != nullptr) cacheEvict(cache, 0);
  return cache;
}

// A cached entry lies in the freed block itself, so the addresses collected here can be compared
// directly with what allocate returned. Summing the class sizes gives a count independent of
// cachedBytes.
uint64_t listedBytes(const ThreadCache* cache, std::set<void*>* blocks = nullptr) {
  uint64_t sum = 0;
  for (const ThreadCache::List& list : cache->lists) {
    for (CacheEntry* entry = list.head; entry != nullptr; entry = entry->next) {
      sum += static_cast<uint32_t>(entry->classSize);
      if (blocks != nullptr) blocks->insert(entry);
    }
  }
  return sum;
}

TEST(ThreadCacheTest, ClassesRoundAsDocumented) {
  static const struct {
    size_t size;
    int below;
    int above;
  } cases[] = {
      {16, 0, 0},  {24, 0, 1},   {32, 1, 1},   {33, 1, 2},    {64, 2, 2},
      {100, 2, 3}, {8191, 8, 9}, {8192, 9, 9}, {8208, 9, 10},
  };
  // Class n stands for 16 << n bytes. 100 lies between 64 (class 2) and 128 (class 3), while an
  // exact size such as 64 gives the same class both ways.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(classBelow(c.size), c.below);
    EXPECT_EQ(classAbove(c.size), c.above);
  }
}

// The hot paths' tables and header test against the arithmetic of the slow
// paths: every request, and every header word of a chunk up to 8240 bytes
// with every combination of flag bits, plus headers that wrap.
TEST(ThreadCacheTest, HotPathClassesAgreeWithTheArithmetic) {
  for (size_t s = 0; s <= kLargestCachedRequest; ++s) {
    SCOPED_TRACE(s);
    int expected = classAbove(s < sizeof(CacheEntry) ? sizeof(CacheEntry) : s);
    CacheClass cls = kTakeClasses.at[(s + 15) >> 4];
    ASSERT_EQ(cls.size, 16u << expected);
    ASSERT_EQ(cls.offset, expected * sizeof(ThreadCache::List));
  }
  std::vector<size_t> heads;
  for (size_t head = 0; head <= 8240 + kFlagMask; ++head) heads.push_back(head);
  for (size_t flags = 0; flags <= kFlagMask; ++flags) {
    for (size_t size : {~size_t{0} & ~kFlagMask, size_t{1} << 63, (size_t{1} << 63) + 48, size_t{1} << 60}) {
      heads.push_back(size | flags);
    }
  }
  for (size_t head : heads) {
    SCOPED_TRACE(head);
    size_t size = head & ~kFlagMask;
    // What free's slow path caches: an in-use chunk whose usable size is 24
    // to 8208; the hot path leaves it the headers with bits 2 or 3 set.
    bool cached = (head & kInUse) != 0 && size >= kChunkOverhead + sizeof(CacheEntry) &&
                  size - kChunkOverhead <= kLargestCachedBlock && (head & 12) == 0;
    size_t index = putIndexOf(head);
    ASSERT_EQ(index < std::size(kPutClasses.at), cached);
    if (!cached) continue;
    int expected = classBelow(size - kChunkOverhead);
    ASSERT_EQ(kPutClasses.at[index].size, 16u << expected);
    ASSERT_EQ(kPutClasses.at[index].offset, expected * sizeof(ThreadCache::List));
  }
}

// Free's combined alignment and range test against the region map's own
// answer, for the chunk of an arena block, a direct block, addresses near
// them, and addresses the map never saw.
TEST(ThreadCacheTest, TheArenaTestOfFreeAgreesWithTheRegionMap) {
  void* small = allocate(100);
  void* direct = allocate(size_t{4} << 20);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(direct, nullptr);
  int local = 0;
  std::vector<uintptr_t> chunks = {0,
                                   ~uintptr_t{0},
                                   ~uintptr_t{15},
                                   uintptr_t{1} << 47,
                                   (uintptr_t{1} << 47) - 16,
                                   reinterpret_cast<uintptr_t>(&local) & ~uintptr_t{15}};
  for (void* block : {small, direct}) {
    uintptr_t chunk = reinterpret_cast<uintptr_t>(block) - kChunkOverhead;
    for (uintptr_t delta : {0, 1, 8, 16, 0x100000}) {
      chunks.push_back(chunk + delta);
      chunks.push_back(chunk - delta);
    }
  }
  for (uintptr_t chunk : chunks) {
    SCOPED_TRACE(chunk);
    bool expected = (chunk & 15) == 0 && chunk < (uintptr_t{1} << 47) &&
                    regionKindOf(reinterpret_cast<const void*>(chunk)) == RegionKind::kArena;
    EXPECT_EQ(isArenaChunk(chunk), expected);
  }
  EXPECT_TRUE(isArenaChunk(reinterpret_cast<uintptr_t>(small) - kChunkOverhead));
  EXPECT_FALSE(isArenaChunk(reinterpret_cast<uintptr_t>(direct) - kChunkOverhead));
  free(direct);
  free(small);
}

// A model of the cache as documented (lists newest first, the next larger
// class when a class is empty, the budget trimming oldest first by age)
// predicts every block that a random run of allocations and frees gets
// back from the cache, and the cached byte count after each step.
TEST(ThreadCacheTest, RandomRunsMatchAModelOfTheCache) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  struct Cached {
    void* block;
    uint32_t stamp;
  };
  std::deque<Cached> model[kCacheClasses];  // front: newest
  uint64_t modelBytes = 0;
  uint32_t clock = static_cast<uint32_t>(cache->clock);
  std::map<void*, int> classOf;  // live blocks of the cache's sizes: their class
  std::vector<std::pair<void*, size_t>> live;
  std::mt19937 random(29);
  auto evict = [&](uint32_t minimumAge) {
    for (auto& list : model) {
      while (!list.empty() && clock - list.back().stamp >= minimumAge) {
        modelBytes -= 16u << (&list - model);
        list.pop_back();
      }
    }
  };
  // Phases that mostly allocate up to 600 live blocks and then mostly free
  // them again, so that the cache both runs dry and reaches its budget.
  bool growing = true;
  for (int step = 0; step < 200000; ++step) {
    SCOPED_TRACE(step);
    if (live.size() == 600 || live.empty()) growing = live.empty();
    if (live.empty() || random() % 4 < (growing ? 3u : 1u)) {
      // Sizes 1 to 8192 over every class, and now and then one above the cache.
      size_t size = random() % 64 == 0 ? 8193 + random() % 5000 : (random() % (16u << (random() % 10))) + 1;
      int cls = classAbove(size < sizeof(CacheEntry) ? sizeof(CacheEntry) : size);
      void* expected = nullptr;
      if (size <= kLargestCachedRequest) {
        if (model[cls].empty() && cls < kCacheClasses - 1 && !model[cls + 1].empty()) ++cls;
        if (!model[cls].empty()) {
          expected = model[cls].front().block;
          model[cls].pop_front();
          modelBytes -= 16u << cls;
        }
      }
      void* block = allocate(size);
      ASSERT_NE(block, nullptr);
      if (expected != nullptr) {
        ASSERT_EQ(block, expected);
      }
      // Above the cache a block gets its chunk size from the arena, and goes
      // into the cache on free when its usable size fits all the same.
      size_t usable = Chunk::of(block)->size() - kChunkOverhead;
      if (size <= kLargestCachedRequest) {
        classOf[block] = cls;
      } else if (usable <= kLargestCachedBlock) {
        classOf[block] = classBelow(usable);
      }
      live.emplace_back(block, size);
    } else {
      size_t pick = random() % live.size();
      void* block = live[pick].first;
      live[pick] = live.back();
      live.pop_back();
      free(block);
      auto found = classOf.find(block);
      if (found != classOf.end()) {
        model[found->second].push_front({block, ++clock});
        modelBytes += 16u << found->second;
        classOf.erase(found);
        for (uint32_t age = 64; age >= 1 && modelBytes >= kCacheBudget; age /= 2) evict(age);
      }
    }
    ASSERT_EQ(cache->cachedBytes, modelBytes);
  }
  for (auto& [block, size] : live) free(block);
}

TEST(ThreadCacheTest, FreedBlocksAreFiledInTheirClass) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  static const struct {
    size_t request;
    int cls;
  } cases[] = {{0, 1}, {1, 1}, {16, 1}, {24, 1}, {32, 1}, {33, 2}, {40, 2}, {1000, 6}, {4097, 9}, {8192, 9}, {8193, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    void* block = allocate(c.request);
    ASSERT_NE(block, nullptr);
    free(block);
    EXPECT_EQ(cache->lists[c.cls].head, block);
    EXPECT_EQ(static_cast<CacheEntry*>(block)->classSize, 16 << c.cls);
    EXPECT_EQ(static_cast<CacheEntry*>(block)->stamp, cache->clock);
  }
  EXPECT_EQ(cache->cachedBytes, listedBytes(cache));
}

// Usable sizes above 8208 bypass the cache: such a block goes straight back
// to its arena, whose free clears the in-use bit.
TEST(ThreadCacheTest, BlocksAboveTheCachedSizeGoBackToTheirArena) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  for (size_t request : {size_t{8209}, size_t{8300}, size_t{100000}}) {
    SCOPED_TRACE(request);
    void* block = allocate(request);
    ASSERT_NE(block, nullptr);
    uint64_t before = cache->cachedBytes;
    free(block);
    EXPECT_EQ(cache->cachedBytes, before);
    for (const ThreadCache::List& list : cache->lists) EXPECT_NE(list.head, block);
  }
}

TEST(ThreadCacheTest, RequestsReuseTheMostRecentlyFreedBlock) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  void* older = allocate(64);
  void* newer = allocate(64);
  free(older);
  free(newer);
  // 40 and 33 both round up to class 2, whose list works as a stack: the block freed last comes
  // out first.
  EXPECT_EQ(allocate(40), newer);
  EXPECT_EQ(allocate(33), older);
  // 8193 is not served from the cache, even with a class 8192 block there.
  void* large = allocate(8192);
  free(large);
  void* above = allocate(8193);
  EXPECT_NE(above, large);
  // This has to be checked before above is freed, because that block's usable size also rounds
  // down to class 9 and it would become the new head.
  EXPECT_EQ(cache->lists[9].head, large);
  free(above);
  // Both blocks are in use again since the two small requests above, so this is not a second free.
  free(newer);
  free(older);
}

TEST(ThreadCacheTest, AnEmptyClassBorrowsFromTheNextLarger) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  // With a 64-byte block waiting here, the request for 40 would be served from its own class and
  // never borrow.
  ASSERT_EQ(cache->lists[2].head, nullptr);
  void* bigger = allocate(128);
  free(bigger);
  size_t before = cache->cachedBytes;
  EXPECT_EQ(allocate(40), bigger);
  // The full 128 bytes leave the count, not the 64 of the class asked for.
  EXPECT_EQ(cache->cachedBytes, before - 128);
  // Two classes up is too far.
  void* far = allocate(256);
  free(far);
  // The 256-byte block is in class 4, and a request for 40 looks only in classes 2 and 3, both
  // empty here.
  EXPECT_NE(allocate(40), far);
}

TEST(ThreadCacheTest, ReallocationWithinTheCacheMovesTheBlock) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  auto* block = static_cast<unsigned char*>(allocate(100));
  std::memset(block, 0x77, 100);
  void* cached256 = allocate(256);
  free(cached256);
  // The block of 100 is in class 3 and 150 needs class 4, so the contents have to move to the
  // waiting 256-byte block.
  auto* moved = static_cast<unsigned char*>(reallocate(block, 150));
  EXPECT_EQ(moved, cached256) << "served from the cache, most recent first";
  EXPECT_EQ(moved[99], 0x77);
  EXPECT_EQ(static_cast<void*>(cache->lists[3].head), block) << "the old block went into the cache";
  free(moved);
}

// A block that already has the size a request would get (its cache class,
// or above the cache its chunk size) stays where it is, even with a block
// of that class waiting in the cache; one class more or less moves it.
TEST(ThreadCacheTest, ReallocationWithinTheBlocksSizeKeepsIt) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  // Kept, above the cache: 9000, 9008 and 8999 all give a chunk of 9024 bytes. Moved: 5000 sits in
  // class 8192, but 4096 fits class 4096 exactly.
  static const struct {
    size_t from;
    size_t to;
    bool kept;
  } cases[] = {
      {100, 120, true},   {100, 65, true},   {120, 100, true}, {5000, 4100, true},  {9000, 9008, true},
      {9000, 8999, true}, {100, 150, false}, {100, 64, false}, {5000, 4096, false}, {9000, 8000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto* block = static_cast<unsigned char*>(allocate(c.from));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, c.from);
    void* waiting = allocate(c.to);  // a block of the target class in the cache
    free(waiting);
    auto* moved = static_cast<unsigned char*>(reallocate(block, c.to));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved == block, c.kept);
    size_t kept = c.from < c.to ? c.from : c.to;
    size_t mismatches = 0;
    for (size_t i = 0; i < kept; ++i) mismatches += moved[i] != 0x5a;
    EXPECT_EQ(mismatches, 0u);
    free(moved);
  }
}

TEST(ThreadCacheTest, TheBudgetSendsTheOldestBlocksBack) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  std::vector<void*> blocks;
  // All blocks are allocated before the first is freed. Alternating the two would reuse one block
  // over and over and never reach the budget.
  for (int i = 0; i < 1000; ++i) blocks.push_back(allocate(1024));  // 1 MiB of class 1024
  for (void* block : blocks) free(block);
  EXPECT_LT(cache->cachedBytes, kCacheBudget);
  std::set<void*> cached;
  EXPECT_EQ(listedBytes(cache, &cached), cache->cachedBytes);
  EXPECT_EQ(cached.count(blocks.front()), 0u) << "the oldest went back to the arena";
  // The newest 64 blocks, 64 KiB in all, must survive, so going over the budget may not simply
  // empty the cache.
  for (size_t i = blocks.size() - 64; i < blocks.size(); ++i) {
    EXPECT_EQ(cached.count(blocks[i]), 1u) << "recent block " << i << " stays cached";
  }
}

TEST(ThreadCacheTest, EvictReturnsBlocksByAge) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  void* blocks[4];
  // 500 rounds up to 512, which is class 5, the list inspected below.
  for (void*& block : blocks) block = allocate(500);
  for (void* block : blocks) free(block);
  // Ages now 3, 2, 1, 0: a minimum age of 2 takes the two oldest.
  cacheEvict(cache, 2);
  std::set<void*> cached;
  listedBytes(cache, &cached);
  EXPECT_EQ(cached, (std::set<void*>{blocks[2], blocks[3]}));
  // New blocks enter at the head, so the tail is the oldest. Evicting from that end must leave the
  // tail on the oldest survivor.
  EXPECT_EQ(cache->lists[5].tail, blocks[2]);
  EXPECT_EQ(cache->lists[5].head, blocks[3]);
  cacheEvict(cache, 0);
  EXPECT_EQ(cache->cachedBytes, 0u);
  EXPECT_EQ(cache->lists[5].head, nullptr);
  EXPECT_EQ(cache->lists[5].tail, nullptr);
}

TEST(ThreadCacheDeathTest, FreeingTheSameBlockTwiceInARowAborts) {
  void* block = allocate(64);
  char message[128];
  std::snprintf(message, sizeof message, "Attempt to free already freed memory block %p - aborting!", block);
  // The statement runs in a child process, so this process's cache is untouched. The block is
  // allocated beforehand so that the address in the message matches the one the child frees.
  EXPECT_DEATH(
      {
        free(block);
        free(block);
      },
      message);
}

TEST(ThreadCacheTest, AnotherFreeInBetweenHidesTheDoubleFree) {
  ThreadCache* cache = boundCache();
  ASSERT_NE(cache, nullptr);
  void* first = allocate(64);
  void* second = allocate(64);
  free(first);
  // This puts second at the head of class 2, so the next free compares first with second and finds
  // no match.
  free(second);
  free(first);  // not caught, by design: only the head of the class is checked
  EXPECT_EQ(cache->lists[2].head, first);
}

}  // namespace
}  // namespace ryx::memory
