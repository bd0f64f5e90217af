// The memory system under several threads: blocks freed by other threads,
// arena choice without waiting, at most 16 arenas, at most 256 caches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "memory/arena.h"
#include "memory/block.h"
#include "memory/memory_system.h"
#include "memory/thread_cache.h"
#include "support/block_words.h"

namespace ryx::memory {
namespace {

using testing_support::headerOf;

// Lets threads wait until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    opened_.wait(hold, [this] { return open_; });
  }
  void open() {
    std::lock_guard<std::mutex> hold(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(MemoryThreadsTest, SmallBlocksFreedElsewhereGoToTheFreeingThreadsCache) {
  void* small = allocate(100);
  std::memset(small, 1, 100);
  void* seen = nullptr;
  std::thread([&] {
    free(small);
    ThreadCache* cache = threadCache();
    ASSERT_NE(cache, nullptr);
    seen = cache->lists[3].head;
    EXPECT_EQ(allocate(120), small) << "and it serves this thread next";
    free(small);
  }).join();
  EXPECT_EQ(seen, small);
}

TEST(MemoryThreadsTest, LargeBlocksFreedElsewhereGoBackToTheirArena) {
  void* kept = allocate(20000);
  void* large = allocate(20000);
  ASSERT_NE(large, nullptr);
  std::thread([&] { free(large); }).join();
  EXPECT_EQ(headerOf(large) & kInUse, 0u) << "free in its arena, not cached";
  free(kept);
}

TEST(MemoryThreadsTest, ThreadsEndingGiveTheirCachesBack) {
  free(nullptr);
  int32_t before = statistics().cachesInUse;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] {
      std::vector<void*> blocks;
      for (int k = 0; k < 100; ++k) blocks.push_back(allocate(64 + k));
      for (void* block : blocks) free(block);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(statistics().cachesInUse, before);
}

TEST(MemoryThreadsTest, BusyArenasAreAvoidedAndNeverMoreThanSixteen) {
  free(nullptr);
  // While this thread holds every arena, each new thread's allocation must
  // not wait: it creates the next arena, until there are 16.
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> done{false};
    int32_t boundTo = -1;
    Gate gate;
    std::atomic<bool> ready{false};
    std::thread worker([&] {
      free(nullptr);  // creating the cache takes arena 0's lock, so bind first
      ready = true;
      gate.wait();
      void* block = allocate(20000);  // above the cache classes
      boundTo = threadArena();
      done = true;
      free(block);
    });
    while (!ready) std::this_thread::yield();
    int32_t count = statistics().arenas;
    for (int32_t i = 0; i < count; ++i) arenaAt(i)->lock().acquire();
    gate.open();
    // The worker ends by giving its cache back to arena 0, so it is joined
    // only after the locks are released.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(count < kMaximumArenas ? 5000 : 50);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (count < kMaximumArenas) {
      EXPECT_TRUE(done) << "it waited for a held arena";
      EXPECT_EQ(statistics().arenas, count + 1);
      EXPECT_EQ(boundTo, count) << "the thread moved to the new arena";
    } else {
      EXPECT_FALSE(done) << "with all 16 busy it waits for its own";
    }
    for (int32_t i = 0; i < count; ++i) arenaAt(i)->lock().release();
    worker.join();
  }
  EXPECT_EQ(statistics().arenas, kMaximumArenas);
  EXPECT_EQ(arenaAt(kMaximumArenas), nullptr);
}

TEST(MemoryThreadsTest, ManyBusyThreadsShareAtMostSixteenArenas) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 32; ++i) {
    threads.emplace_back([&stop, i] {
      while (!stop.load(std::memory_order_relaxed)) {
        void* block = allocate(9000 + 16 * i);
        static_cast<char*>(block)[0] = 1;
        free(block);
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(statistics().arenas, kMaximumArenas);
  EXPECT_GE(statistics().arenas, 1);
}

TEST(MemoryThreadsTest, TheThreadAfterAllSlotsAreTakenRunsWithoutACache) {
  free(nullptr);
  Gate gate;
  std::vector<std::thread> holders;
  std::atomic<int> bound{0};
  int32_t missing = kCacheSlots - statistics().cachesInUse;
  for (int32_t i = 0; i < missing; ++i) {
    holders.emplace_back([&] {
      free(nullptr);
      bound.fetch_add(1);
      gate.wait();
    });
  }
  while (bound.load() < missing) std::this_thread::yield();
  EXPECT_EQ(statistics().cachesInUse, kCacheSlots);
  intptr_t binding = 0;
  bool cached = true;
  bool intact = false;
  std::thread last([&] {
    auto* block = static_cast<unsigned char*>(allocate(100));
    std::memset(block, 0x42, 100);
    free(block);
    void* again = allocate(100);
    binding = threadBinding();
    cached = threadCache() != nullptr;
    intact = again != nullptr;
    free(again);
  });
  last.join();
  EXPECT_EQ(binding, -1) << "no cache, arena 0";
  EXPECT_FALSE(cached);
  EXPECT_TRUE(intact);
  gate.open();
  for (std::thread& holder : holders) holder.join();
  EXPECT_LT(statistics().cachesInUse, kCacheSlots);
}

}  // namespace
}  // namespace ryx::memory
