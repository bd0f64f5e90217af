// The per-thread cache of recently freed small blocks: ten power-of-two
// classes from 16 to 8192 bytes, most recently freed first, oldest evicted
// first, at most about 512 KiB per thread.
#ifndef RYXTEXT_MEMORY_THREAD_CACHE_H_
#define RYXTEXT_MEMORY_THREAD_CACHE_H_

#include <stddef.h>
#include <stdint.h>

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
};
static_assert(sizeof(ThreadCache) == 184);
constexpr size_t kThreadCacheAllocation = 192;

// The class whose size is the largest power-of-two multiple of 16 not above
// s (s >= 16), and the smallest not below s.
inline int classBelow(size_t s) { return (63 - __builtin_clzll(s)) - 4; }
inline int classAbove(size_t s) { return s <= 16 ? 0 : (64 - __builtin_clzll(s - 1)) - 4; }

// Evicts oldest blocks with a relaxing age limit until under budget.
void cacheTrim(ThreadCache* cache);
// Returns every block whose age (clock - stamp, unsigned) is at least
// `minimumAge` to its arena, oldest first.
void cacheEvict(ThreadCache* cache, uint32_t minimumAge);

// Frees a cached block to its arena; provided by the memory system.
void freeToArena(void* block);

// The hot paths are inline so that allocate and free make no further call.
// A cached block for a request of `size` (24 to 8192) from its class or the
// next larger one, or null; `size` comes back rounded up to its class size.
inline void* cacheTake(ThreadCache* cache, size_t& size) {
  int cls = classAbove(size);
  size = size_t{16} << cls;
  if (cache->lists[cls].head == nullptr && cls < kCacheClasses - 1) ++cls;
  ThreadCache::List& list = cache->lists[cls];
  CacheEntry* entry = list.head;
  if (entry == nullptr) return nullptr;
  // The new head's prev is left stale rather than cleared: that would touch
  // one more cold block on the hot path. Evict tests for the head instead.
  list.head = entry->next;
  if (list.head == nullptr) list.tail = nullptr;
  cache->cachedBytes -= static_cast<uint32_t>(entry->classSize);
  return entry;
}

// Files a block of usable size 24 to 8208 in the largest class inside it;
// ends the process when it is already the head of that class.
inline void cachePut(ThreadCache* cache, void* block, size_t usable) {
  int cls = classBelow(usable);
  ThreadCache::List& list = cache->lists[cls];
  CacheEntry* entry = static_cast<CacheEntry*>(block);
  if (list.head == entry) reportDoubleFree(block);
  // Unsigned arithmetic: the clock wraps by design.
  cache->clock = static_cast<int32_t>(static_cast<uint32_t>(cache->clock) + 1);
  entry->stamp = cache->clock;
  entry->classSize = 16 << cls;
  entry->next = list.head;
  entry->prev = nullptr;
  if (list.head != nullptr) {
    list.head->prev = entry;
  } else {
    list.tail = entry;
  }
  list.head = entry;
  cache->cachedBytes += static_cast<uint32_t>(entry->classSize);
  if (cache->cachedBytes >= kCacheBudget) cacheTrim(cache);
}

}  // namespace ryx::memory

#endif  // RYXTEXT_MEMORY_THREAD_CACHE_H_
