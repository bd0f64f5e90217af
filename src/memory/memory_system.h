// The memory system: up to 16 arenas behind per-thread caches, one per
// process. Every allocation of the library and the core_malloc family
// lead here. It initialises itself on first use and is never torn down.
//
// Each thread has a binding in a thread-local slot (thread_binding.h): 0
// before its first call,
// k > 0 when it owns cache slot k - 1 (the cache holds its arena index),
// negative when it runs without a cache on arena ~value.
#ifndef RYXTEXT_MEMORY_MEMORY_SYSTEM_H_
#define RYXTEXT_MEMORY_MEMORY_SYSTEM_H_

#include <stddef.h>
#include <stdint.h>

namespace ryx::memory {

class Arena;
struct ThreadCache;

constexpr int kMaximumArenas = 16;
constexpr int kCacheSlots = 256;

// A block of at least `size` bytes (0 counts as 24), 16-byte aligned; null
// when memory runs out.
void* allocate(size_t size);
// The old contents up to the smaller size in a block of at least `size`
// bytes; null (old block untouched) on failure. Null `block` allocates.
void* reallocate(void* block, size_t size);
// Gives a block back; null is ignored. A block already given back ends the
// process (reportDoubleFree); a pointer the heap never handed out is
// reported and left alone without being read.
void free(void* block);

// Introspection for tests and diagnostics; each call initialises first.
struct Statistics {
  int32_t arenas;       // entries of the arena table in use
  int32_t cachesInUse;  // cache slots taken
  size_t mappedBytes;   // arena regions, including direct regions
  size_t directBytes;   // direct regions alone
};
Statistics statistics();
// The calling thread's binding (0 before its first call).
intptr_t threadBinding();
// The calling thread's cache, or null.
ThreadCache* threadCache();
// The arena the calling thread allocates from, or -1 before its first call.
int32_t threadArena();
Arena* arenaAt(int32_t index);
uintptr_t processMagic();

}  // namespace ryx::memory

#endif  // RYXTEXT_MEMORY_MEMORY_SYSTEM_H_
