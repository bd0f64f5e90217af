#include "memory/thread_cache.h"

#include "memory/block.h"

namespace ryx::memory {

void* cacheTake(ThreadCache* cache, size_t& size) {
  int cls = classAbove(size);
  size = size_t{16} << cls;
  if (cache->lists[cls].head == nullptr && cls < kCacheClasses - 1) ++cls;
  ThreadCache::List& list = cache->lists[cls];
  CacheEntry* entry = list.head;
  if (entry == nullptr) return nullptr;
  list.head = entry->next;
  if (list.head != nullptr) {
    list.head->prev = nullptr;
  } else {
    list.tail = nullptr;
  }
  cache->cachedBytes -= static_cast<uint32_t>(entry->classSize);
  return entry;
}

void cachePut(ThreadCache* cache, void* block, size_t usable) {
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
    while (list.tail != nullptr && clock - static_cast<uint32_t>(list.tail->stamp) >= minimumAge) {
      CacheEntry* entry = list.tail;
      list.tail = entry->prev;
      if (list.tail != nullptr) {
        list.tail->next = nullptr;
      } else {
        list.head = nullptr;
      }
      cache->cachedBytes -= static_cast<uint32_t>(entry->classSize);
      freeToArena(entry);
    }
  }
}

}  // namespace ryx::memory
