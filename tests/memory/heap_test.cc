// The memory system as its callers see it: block format, the core_ exports,
// reallocation, direct regions and the reports for bad pointers.
#include "core/heap.h"

#include <gtest/gtest.h>
#include <ryxtext/memory.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "memory/arena.h"
#include "memory/block.h"
#include "memory/memory_system.h"
#include "memory/thread_cache.h"

namespace ryx::memory {
namespace {

size_t headerOf(const void* block) {
  size_t word;
  std::memcpy(&word, static_cast<const char*>(block) - 8, sizeof word);
  return word;
}

// The arena the footer names, or null when it is not in the table.
Arena* footerArena(const void* block) {
  size_t chunk = headerOf(block) & ~size_t{15};
  size_t footer;
  std::memcpy(&footer, static_cast<const char*>(block) - 16 + chunk, sizeof footer);
  for (int i = 0; i < kMaximumArenas; ++i) {
    Arena* arena = arenaAt(i);
    if (arena != nullptr && reinterpret_cast<uintptr_t>(arena) == (footer ^ processMagic())) return arena;
  }
  return nullptr;
}

std::string format(const char* pattern, const void* first, const void* second) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, first, second);
  return text;
}

TEST(HeapTest, MagicHasBitThreeSetAndBitsZeroToTwoClear) { EXPECT_EQ(processMagic() & 15, 8u); }

TEST(HeapTest, BlocksCarryHeaderAndFooterInTheirFormat) {
  // Requests up to 8192 are served at their class size (cache miss here,
  // the arena then allocates the class size); larger ones exactly.
  static const struct {
    size_t request;
    size_t chunk;  // (served + 31) rounded down to 16, at least 32
  } cases[] = {
      {0, 48},      {1, 48},      {24, 48},     {32, 48},       {33, 80},         {100, 144},
      {4096, 4112}, {8192, 8208}, {8193, 8224}, {10000, 10016}, {100000, 100016}, {200001, 200032},
  };
  free(nullptr);
  if (ThreadCache* cache = threadCache()) cacheEvict(cache, 0);  // every class starts empty
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    void* block = allocate(c.request);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    size_t header = headerOf(block);
    EXPECT_EQ(header & ~size_t{15}, c.chunk);
    EXPECT_EQ(header & kInUse, kInUse);
    EXPECT_EQ(header & 12, 0u) << "only bits 0 and 1 are flags";
    EXPECT_NE(footerArena(block), nullptr) << "footer is the arena XOR the magic";
    std::memset(block, 0xA5, c.chunk - 16);  // the whole usable size is writable
    free(block);
  }
}

TEST(HeapTest, ExportsServeZeroNullAndChecks) {
  void* zero = core_malloc(0);
  ASSERT_NE(zero, nullptr);
  std::memset(zero, 0x5A, 24);
  EXPECT_GE((headerOf(zero) & ~size_t{15}) - 16, 24u);

  void* fromNull = core_realloc(nullptr, 100);
  ASSERT_NE(fromNull, nullptr);
  EXPECT_GE((headerOf(fromNull) & ~size_t{15}) - 16, 100u);

  std::memset(zero, 0x11, 24);
  void* resized = core_realloc(zero, 0);
  ASSERT_NE(resized, nullptr) << "realloc to 0 returns a block, it does not free";
  EXPECT_EQ(static_cast<unsigned char*>(resized)[23], 0x11);

  core_free(nullptr);
  core_free(resized);
  core_free(fromNull);

  int local = 0;
  EXPECT_EQ(core_check_ptr(), 1);
  EXPECT_EQ(core_check_ptr(&local), 1);
  EXPECT_EQ(core_check_heap(nullptr, 7), 1);
  EXPECT_EQ(core_check_heap(), 1);

  // The _debug names are the same entry points.
  EXPECT_EQ(reinterpret_cast<void*>(&core_malloc_debug), reinterpret_cast<void*>(&core_malloc));
  EXPECT_EQ(reinterpret_cast<void*>(&core_realloc_debug), reinterpret_cast<void*>(&core_realloc));
  EXPECT_EQ(reinterpret_cast<void*>(&core_check_heap), reinterpret_cast<void*>(&core_check_ptr));
  void* debug = core_malloc_debug(40, __FILE__, __LINE__);
  ASSERT_NE(debug, nullptr);
  debug = core_realloc_debug(debug, 50000, __FILE__, __LINE__);
  ASSERT_NE(debug, nullptr);
  core_free(debug);
}

TEST(HeapTest, FreeOfNullBindsTheThread) {
  intptr_t before = -2;
  intptr_t after = 0;
  std::thread([&] {
    before = threadBinding();
    core_free(nullptr);
    after = threadBinding();
  }).join();
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 0) << "the first call creates the thread's cache";
}

TEST(HeapTest, ReallocationKeepsContentsAcrossEveryPath) {
  // Cache to cache, cache to arena, in place in the arena, arena to
  // direct, direct to direct (growing and shrinking), direct to arena.
  static const struct {
    size_t from;
    size_t to;
  } cases[] = {
      {10, 20},      {20, 5000},      {5000, 16},        {100, 9000},        {9000, 100},     {9000, 12000},
      {12000, 9500}, {50000, 300000}, {300000, 3 << 20}, {3 << 20, 1 << 20}, {3 << 20, 5000}, {600000, 200000},
      {8192, 8193},  {1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    auto* block = static_cast<unsigned char*>(allocate(c.from));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < c.from; ++i) block[i] = static_cast<unsigned char>(i * 7 + 3);
    auto* moved = static_cast<unsigned char*>(reallocate(block, c.to));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 16, 0u);
    size_t kept = c.from < c.to ? c.from : c.to;
    size_t mismatches = 0;
    for (size_t i = 0; i < kept; ++i) mismatches += moved[i] != static_cast<unsigned char>(i * 7 + 3);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GE((headerOf(moved) & ~size_t{15}) - 16, c.to);
    std::memset(moved, 0, c.to);
    free(moved);
  }
}

TEST(HeapTest, LargeBlocksGetRegionsOfTheirOwnGivenBackOnFree) {
  static const size_t sizes[] = {2 << 20, 300 << 20};  // the second is above 256 MiB usable
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    Statistics before = statistics();
    void* block = allocate(size);
    ASSERT_NE(block, nullptr);
    Statistics during = statistics();
    EXPECT_GE(during.directBytes - before.directBytes, size);
    EXPECT_EQ(during.mappedBytes - before.mappedBytes, during.directBytes - before.directBytes);
    static_cast<char*>(block)[size - 1] = 1;
    free(block);
    EXPECT_EQ(statistics().directBytes, before.directBytes) << "the region went back to the system";
  }
}

TEST(HeapTest, LibraryHeapLeadsToTheMemorySystem) {
#if defined(RYXTEXT_SYSTEM_HEAP)
  GTEST_SKIP() << "this build routes the library heap to the C allocator";
#else
  void* block = heap::allocate(1000);
  ASSERT_NE(block, nullptr);
  EXPECT_NE(footerArena(block), nullptr);
  block = heap::resize(block, 70000);
  ASSERT_NE(block, nullptr);
  EXPECT_NE(footerArena(block), nullptr);
  heap::freeSized(block, 70000);
#endif
}

// A block-shaped buffer: header in use, usable size above the cache limit,
// and a footer that leads to no arena.
struct FakeBlock {
  alignas(16) unsigned char bytes[16 + 20000 + 16];
  void* block() { return bytes + 16; }
  void setHeader(size_t word) { std::memcpy(bytes + 8, &word, sizeof word); }
  void setFooter(size_t word) { std::memcpy(bytes + 16384, &word, sizeof word); }
};

TEST(HeapTest, BlocksThatFailTheArenaCheckAreReportedAndLeftAlone) {
  core_free(nullptr);  // bind first, so that nothing else prints
  auto fake = new FakeBlock();
  fake->setHeader(16384 | kInUse | kPrevInUse);
  size_t footer = 0x123450;
  fake->setFooter(footer);
  const void* named = reinterpret_cast<const void*>(footer ^ processMagic());

  testing::internal::CaptureStdout();
  core_free(fake->block());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), format("Memory System Error at %p %p\n", named, fake->bytes));

  testing::internal::CaptureStdout();
  EXPECT_EQ(core_realloc(fake->block(), 20000), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), format("Memory System Error at %p %p\n", named, named));

  // Not in use, or usable size 0 or above 256 MiB without a valid footer:
  // silently ignored.
  static const size_t headers[] = {16384 | kPrevInUse, 16 | kInUse, (size_t{512} << 20) | kInUse};
  for (size_t header : headers) {
    SCOPED_TRACE(header);
    fake->setHeader(header);
    testing::internal::CaptureStdout();
    core_free(fake->block());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  delete fake;
}

}  // namespace
}  // namespace ryx::memory
