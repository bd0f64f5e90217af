/*
 * Keeps a thread's cache under its byte budget by handing list tails back to their arenas, with
 * age limits that halve from pass to pass.
 */
#include "memory/thread_cache.h"

#include "memory/block.h"

namespace ryx::memory {

void cacheTrim(ThreadCache* cache) {
  for (uint32_t age = 64; age >= 1; age /= 2) {
    if (cache->cachedBytes < kCacheBudget) return;
    cacheEvict(cache, age);
  }
}

void cacheEvict(ThreadCache* cache, uint32_t minimumAge) {
  if (cache->cachedBytes == 0) return;
  uint32_t clock = static_cast<uint32_t>(cache->clock);
  for (ThreadCache::List& list : cache->lists) {
    // The tail is oldest, so the first one too young ends the list. Unsigned subtraction survives
    // clock wrap: clock 2 minus stamp 0xFFFFFFFF is 3.
    while (list.tail != nullptr && clock - static_cast<uint32_t>(list.tail->stamp) >= minimumAge) {
      CacheEntry* entry = list.tail;
      if (entry == list.head) {
        list.head = list.tail = nullptr;
      } else {
        list.tail = entry->prev;
        list.tail->next = nullptr;
      }
      cache->cachedBytes -= static_cast<uint32_t>(entry->classSize);
      freeToArena(entry);
    }
  }
}

}  // namespace ryx::memory
