// The memory system as its callers see it: block format, the core_ exports,
// reallocation, direct regions and the reports for bad pointers.
#include "core/heap.h"

#include <gtest/gtest.h>
#include <ryxtext/memory.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "memory/arena.h"
#include "memory/block.h"
#include "memory/memory_system.h"
#include "memory/thread_cache.h"
#include "support/block_words.h"
#include "support/guarded_page.h"

namespace ryx::memory {
namespace {

using testing_support::chunkSizeOf;
using testing_support::footerOf;
using testing_support::headerOf;

// The arena the footer names, or null when it is not in the table.
Arena* footerArena(const void* block) {
  size_t footer = footerOf(block);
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
  EXPECT_GE(chunkSizeOf(zero) - 16, 24u);

  void* fromNull = core_realloc(nullptr, 100);
  ASSERT_NE(fromNull, nullptr);
  EXPECT_GE(chunkSizeOf(fromNull) - 16, 100u);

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

  // The _debug names are the same entry points. (The addresses are read
  // through a volatile: clang takes two functions declared apart to differ
  // and folds the comparison.)
  auto address = [](auto* function) {
    void* volatile held = reinterpret_cast<void*>(function);
    return held;
  };
  EXPECT_EQ(address(&core_malloc_debug), address(&core_malloc));
  EXPECT_EQ(address(&core_realloc_debug), address(&core_realloc));
  EXPECT_EQ(address(&core_check_heap), address(&core_check_ptr));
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
    EXPECT_GE(chunkSizeOf(moved) - 16, c.to);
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

// A block-shaped buffer outside the heap's memory: a header and, 16384
// bytes on, where a footer would be.
struct FakeBlock {
  alignas(16) unsigned char bytes[16 + 20000 + 16];
  void* block() { return bytes + 16; }
  void setHeader(size_t word) { std::memcpy(bytes + 8, &word, sizeof word); }
  void setFooter(size_t word) { std::memcpy(bytes + 16384, &word, sizeof word); }
};

TEST(HeapTest, BlocksWhoseFooterFailsTheArenaCheckAreReportedAndLeftAlone) {
  core_free(nullptr);  // bind first, so that nothing else prints
  // Above the cache limit, so that free reads the footer.
  void* block = allocate(20000);
  ASSERT_NE(block, nullptr);
  size_t chunk = chunkSizeOf(block);
  char* footerAt = static_cast<char*>(block) - 16 + chunk;
  size_t footer;
  std::memcpy(&footer, footerAt, sizeof footer);
  size_t damaged = footer ^ 0x123450;
  std::memcpy(footerAt, &damaged, sizeof damaged);
  const void* named = reinterpret_cast<const void*>(damaged ^ processMagic());

  testing::internal::CaptureStdout();
  core_free(block);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            format("Memory System Error at %p %p\n", named, static_cast<char*>(block) - 16));
  EXPECT_NE(headerOf(block) & kInUse, 0u) << "left alone";

  testing::internal::CaptureStdout();
  EXPECT_EQ(core_realloc(block, 30000), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), format("Memory System Error at %p %p\n", named, named));

  std::memcpy(footerAt, &footer, sizeof footer);
  core_free(block);
}

// One page readable, the pages before and after it not readable at all.
using testing_support::GuardedPage;

TEST(HeapTest, PointersTheHeapNeverHandedOutAreReportedUnreadAndLeftAlone) {
  core_free(nullptr);
  auto fake = std::make_unique<FakeBlock>();
  GuardedPage guarded;
  // A page of its own whose first 16 bytes look like an in-use chunk of
  // 1 MiB, so that its footer would lie in the unmapped page after it.
  size_t huge = (size_t{1} << 20) | kInUse | kPrevInUse;
  std::memcpy(guarded.page() + 8, &huge, sizeof huge);
  void* live = allocate(20000);
  void* direct = allocate(4 << 20);
  ASSERT_NE(live, nullptr);
  ASSERT_NE(direct, nullptr);

  static const struct {
    const char* what;
    int where;      // 0 the fake block, 1 the guarded page, 2 unmapped, 3 a live block, 4 a direct region
    size_t offset;  // added to that place's pointer
    size_t header;  // written as the fake block's header
  } cases[] = {
      {"cache-sized header", 0, 16, 64 | kInUse | kPrevInUse},
      {"arena-sized header", 0, 16, 16384 | kInUse | kPrevInUse},
      {"header not in use", 0, 16, 16384 | kPrevInUse},
      {"usable size 0", 0, 16, 16 | kInUse},
      {"above 256 MiB", 0, 16, (size_t{512} << 20) | kInUse},
      {"first bytes of a page, header unmapped", 1, 0, 0},
      {"huge chunk, footer unmapped", 1, 16, 0},
      {"unmapped memory", 2, 64, 0},
      {"inside a live block, misaligned", 3, 8, 0},
      {"inside a direct region", 4, 1 << 20, 0},
      {"near the top of the address space", 5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char* places[] = {static_cast<char*>(fake->block()) - 16,
                      guarded.page(),
                      guarded.unmapped(),
                      static_cast<char*>(live),
                      static_cast<char*>(direct),
                      reinterpret_cast<char*>(~uintptr_t{0} - 4095)};
    char* pointer = places[c.where] + c.offset;
    if (c.where == 0) fake->setHeader(c.header);
    unsigned char before[sizeof(FakeBlock)];
    std::memcpy(before, fake->bytes, sizeof before);

    testing::internal::CaptureStdout();
    core_free(pointer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), format("Memory System Error at %p %p\n", nullptr, pointer - 16));
    testing::internal::CaptureStdout();
    EXPECT_EQ(core_realloc(pointer, 100), nullptr);
    EXPECT_EQ(core_realloc(pointer, 100000), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), format("Memory System Error at %p %p\n", nullptr, nullptr) +
                                                          format("Memory System Error at %p %p\n", nullptr, nullptr));
    EXPECT_EQ(std::memcmp(before, fake->bytes, sizeof before), 0) << "nothing written";
  }
  EXPECT_NE(headerOf(live) & kInUse, 0u);
  free(direct);
  free(live);
}

// Windows has no fork: a death test runs the program again up to the test,
// whose blocks then need not lie where the parent's did, so any address
// stands there (GoogleTest's simple regular expressions: \w for a digit).
#if defined(_WIN32)
std::string doubleFreeMessage(const void*) { return "Attempt to free already freed memory block \\w+ - aborting!"; }
#else
std::string doubleFreeMessage(const void* block) {
  return format("Attempt to free already freed memory block %p - aborting!", block, nullptr);
}
#endif

// The second free of a block ends the process with the message, whatever
// the block's size and wherever it lives. The blocks are allocated here, so
// the child of each death test frees the very same addresses.
TEST(HeapDeathTest, FreeingABlockTwiceEndsTheProcessWithTheMessageForEverySize) {
  static const struct {
    const char* what;
    size_t size;
  } cases[] = {
      {"cache class", 64},
      {"arena chunk above the cache limit", 20000},
      {"direct region", 4 << 20},
      {"direct region above 256 MiB usable", 300 << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    void* block = allocate(c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_DEATH(
        {
          free(block);
          free(block);
        },
        doubleFreeMessage(block));
    free(block);
  }
}

TEST(HeapDeathTest, FreeingTwiceIsCaughtAfterTheBlockMergedWithItsFreeNeighbour) {
  // Two neighbours above the cache limit: once the first is free, freeing
  // the second merges it into the first, and its own header lies inside.
  void* first = allocate(20000);
  void* second = allocate(20000);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(static_cast<char*>(second), static_cast<char*>(first) + chunkSizeOf(first))
      << "the second block follows the first";
  free(first);
  EXPECT_DEATH(
      {
        free(second);
        free(second);
      },
      doubleFreeMessage(second));
  free(second);
}

}  // namespace
}  // namespace ryx::memory
