// The per-thread cache of recently freed small blocks: ten power-of-two
// classes from 16 to 8192 bytes, most recently freed first, oldest evicted
// first, at most about 512 KiB per thread.
#ifndef RYXTEXT_MEMORY_THREAD_CACHE_H_
#define RYXTEXT_MEMORY_THREAD_CACHE_H_

#include <stddef.h>
#include <stdint.h>

#include <bit>
#include <iterator>

#include "memory/block.h"

namespace ryx::memory {

constexpr int kCacheClasses = 10;
constexpr size_t kLargestCachedRequest = 8192;  // served from the cache
constexpr size_t kLargestCachedBlock = 0x2010;  // usable size a free may cache
constexpr uint64_t kCacheBudget = 0x80000;      // 512 KiB

// Written into the first 24 bytes of a cached block, which keeps its header
// and footer: to its arena it is still in use.
// Thread safety: belongs to the cache's owning thread.
struct CacheEntry {
  int32_t stamp;      // the cache's clock when the block was put
  int32_t classSize;  // 16 << class
  CacheEntry* next;   // the next older block of the list
  CacheEntry* prev;   // the next newer block; stale in the head of a list
};
static_assert(sizeof(CacheEntry) == 24);

// Fields in this order, 184 bytes, allocated as 192 zeroed bytes from arena 0.
// Invariant: cachedBytes = sum of classSize over every listed block.
// Thread safety: used only by its owning thread.
struct ThreadCache {
  struct List {
    CacheEntry* head;  // most recently put
    CacheEntry* tail;  // oldest
  };
  int32_t arenaIndex;  // the arena this thread allocates from
  uint32_t owner;      // the owning thread's id
  int32_t clock;       // incremented by every put; wraps around
  uint64_t cachedBytes;
  List lists[kCacheClasses];

  // The list at byte offset `offset` of `lists` (a CacheClass offset).
  List* listAt(size_t offset) { return reinterpret_cast<List*>(reinterpret_cast<char*>(lists) + offset); }
};
static_assert(sizeof(ThreadCache) == 184);
constexpr size_t kThreadCacheAllocation = 192;

// The class whose size is the largest power-of-two multiple of 16 not above
// s (s >= 16), and the smallest not below s.
constexpr int classBelow(size_t s) { return (63 - __builtin_clzll(s)) - 4; }
constexpr int classAbove(size_t s) { return s <= 16 ? 0 : (64 - __builtin_clzll(s - 1)) - 4; }

// A class as the hot paths use it, so that they need no shifts.
struct CacheClass {
  uint32_t size;    // 16 << class
  uint32_t offset;  // class * sizeof(ThreadCache::List): its list's place in `lists`
};
constexpr CacheClass cacheClass(int cls) {
  return {uint32_t{16} << cls, static_cast<uint32_t>(cls * sizeof(ThreadCache::List))};
}

// The classes of the hot paths as table look-ups, computed at compile time
// from the two functions above. kTakeClasses[(s + 15) / 16] is the class
// classAbove(max(s, 24)) of a request s of 0 to 8192 (a request below 24 is
// served as 24); kPutClasses[u / 16 - 2] is the class classBelow(u) of a
// usable size u of 32 to 8208 (usable sizes are multiples of 16, and 32 is
// the smallest that holds an entry).
template <size_t n>
struct ClassTable {
  CacheClass at[n];
};
constexpr ClassTable<kLargestCachedRequest / 16 + 1> makeTakeClasses() {
  ClassTable<kLargestCachedRequest / 16 + 1> table = {};
  for (size_t i = 0; i < std::size(table.at); ++i) {
    table.at[i] = cacheClass(classAbove(i * 16 < sizeof(CacheEntry) ? sizeof(CacheEntry) : i * 16));
  }
  return table;
}
constexpr ClassTable<(kLargestCachedBlock - 32) / 16 + 1> makePutClasses() {
  ClassTable<(kLargestCachedBlock - 32) / 16 + 1> table = {};
  for (size_t i = 0; i < std::size(table.at); ++i) table.at[i] = cacheClass(classBelow((i + 2) * 16));
  return table;
}
inline constexpr auto kTakeClasses = makeTakeClasses();
inline constexpr auto kPutClasses = makePutClasses();
static_assert(std::size(kPutClasses.at) == 512);

// The index into kPutClasses of the class a free files a chunk in, decided
// from its header word alone: below 512 exactly when the chunk is in use,
// its usable size is 32 to 8208 and bits 2 and 3 are clear (as in every
// header the heap writes). (head | kPrevInUse) - 51 is then size - 48, a
// multiple of 16; any other header leaves a low bit set, which the
// rotation moves to the top, or wraps below 48.
inline size_t putIndexOf(size_t head) { return std::rotr((head | kPrevInUse) - (48 | kInUse | kPrevInUse), 4); }

// Evicts oldest blocks with a relaxing age limit until under budget.
void cacheTrim(ThreadCache* cache);
// Returns every block whose age (clock - stamp, unsigned) is at least
// `minimumAge` to its arena, oldest first.
void cacheEvict(ThreadCache* cache, uint32_t minimumAge);

// Frees a cached block to its arena; provided by the memory system.
void freeToArena(void* block);

// The hot paths are inline so that allocate and free make no further call.
// A cached block for a request of `size` (0 to 8192; below 24 counts as 24)
// from its class or the next larger one, or null; `size` comes back rounded
// up to its class size.
inline void* cacheTake(ThreadCache* cache, size_t& size) {
  CacheClass cls = kTakeClasses.at[(size + 15) >> 4];
  size = cls.size;
  ThreadCache::List* list = cache->listAt(cls.offset);
  if (list->head == nullptr && list != &cache->lists[kCacheClasses - 1]) ++list;
  CacheEntry* entry = list->head;
  if (entry == nullptr) return nullptr;
  // The new head's prev is left stale rather than cleared: that would touch
  // one more cold block on the hot path. Evict tests for the head instead.
  list->head = entry->next;
  if (list->head == nullptr) list->tail = nullptr;
  cache->cachedBytes -= static_cast<uint32_t>(entry->classSize);
  return entry;
}

// Files a block in class `cls`, the largest class inside its usable size;
// ends the process when it is already the head of that class.
inline void cachePutInClass(ThreadCache* cache, void* block, CacheClass cls) {
  ThreadCache::List* list = cache->listAt(cls.offset);
  CacheEntry* entry = static_cast<CacheEntry*>(block);
  if (list->head == entry) reportDoubleFree(block);
  // Unsigned arithmetic: the clock wraps by design.
  cache->clock = static_cast<int32_t>(static_cast<uint32_t>(cache->clock) + 1);
  entry->stamp = cache->clock;
  entry->classSize = static_cast<int32_t>(cls.size);
  entry->next = list->head;
  entry->prev = nullptr;
  if (list->head != nullptr) {
    list->head->prev = entry;
  } else {
    list->tail = entry;
  }
  list->head = entry;
  cache->cachedBytes += cls.size;
  if (cache->cachedBytes >= kCacheBudget) cacheTrim(cache);
}

// Files a block of usable size 24 to 8208 in the largest class inside it.
inline void cachePut(ThreadCache* cache, void* block, size_t usable) {
  cachePutInClass(cache, block, cacheClass(classBelow(usable)));
}

}  // namespace ryx::memory

#endif  // RYXTEXT_MEMORY_THREAD_CACHE_H_
