#include "memory/memory_system.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <iterator>

#include "memory/arena.h"
#include "memory/block.h"
#include "memory/region_map.h"
#include "memory/spin_lock.h"
#include "memory/thread_binding.h"
#include "memory/thread_cache.h"

namespace ryx::memory {

namespace {

// Set up once under the set-up lock; magic 0 means not set up yet.
// Thread safety: written once under the set-up lock, then only read.
struct HeapParameters {
  size_t pageSize = 0;
  std::atomic<uintptr_t> magic{0};
};

// Fields in this order. The arena table is read without the lock: entries
// go once from null to an arena and never change again.
// Thread safety: `lock` guards the cache slots and additions to the arena
// table; every other field is written once during initialisation.
struct MemorySystem {
  RecursiveSpinLock lock;
  std::atomic<int32_t> maximumArenas{0};  // 0 until initialised, then 16
  std::atomic<ThreadCache*> caches[kCacheSlots] = {};
  std::atomic<Arena*> arenas[kMaximumArenas + 1] = {};  // null-terminated
};

constinit RecursiveSpinLock gSetupLock;
constinit HeapParameters gParameters;
constinit MemorySystem gSystem;
// Set by the finaliser when the library unloads: the key is gone, and a
// thread that was not bound yet runs on arena 0 without a cache.
constinit std::atomic<bool> gKeyDeleted{false};

struct Binding {
  ThreadCache* cache;
  int32_t arena;
};

void setupParameters() {
  size_t page = tls::pageSize();
  if (page == 0 || (page & (page - 1)) != 0) reportFatal(nullptr);
  gParameters.pageSize = page;
  uint64_t ticks = tls::tickCount();
  // Any per-process value with bit 3 set and bits 0-2 clear; arenas are
  // page-aligned, so every footer then has bit 3 set and cannot be a mark.
  uint64_t mixed = (ticks + 1) * 0x9E3779B97F4A7C15ull;
  gParameters.magic.store(static_cast<uintptr_t>((mixed & ~uint64_t{15}) | 8), std::memory_order_release);
}

void releaseThread(void* value);

// Fork: the child has only the forking thread, so a lock another thread held
// at the fork would never be released there. Every lock is taken before the
// fork, in the documented order (set-up, memory system, arenas by index),
// released again in the parent and put into its free state in the child,
// which can therefore allocate at once. The arena table cannot grow while
// the memory system lock is held.
void lockForFork() {
  // Also before initialisation: the set-up lock may be held then.
  gSetupLock.acquire();
  gSystem.lock.acquire();
  for (int32_t i = 0; i < kMaximumArenas; ++i) {
    Arena* arena = gSystem.arenas[i].load(std::memory_order_acquire);
    if (arena == nullptr) break;
    arena->lock().acquire();
  }
}

void unlockAfterForkInParent() {
  for (int32_t i = kMaximumArenas - 1; i >= 0; --i) {
    Arena* arena = gSystem.arenas[i].load(std::memory_order_acquire);
    if (arena != nullptr) arena->lock().release();
  }
  gSystem.lock.release();
  gSetupLock.release();
}

void resetAfterForkInChild() {
  forgetThreadId();
  for (int32_t i = 0; i < kMaximumArenas; ++i) {
    Arena* arena = gSystem.arenas[i].load(std::memory_order_acquire);
    if (arena != nullptr) arena->lock().reset();
  }
  gSystem.lock.reset();
  gSetupLock.reset();
}

[[gnu::noinline]] void initialise() {
  // Before any lock is taken, so that no fork can copy one held by another
  // thread. A fork while another thread registers is no hazard: the child
  // registers them anew.
  tls::onFork(lockForFork, unlockAfterForkInParent, resetAfterForkInChild);
  gSetupLock.acquire();
  if (gParameters.magic.load(std::memory_order_acquire) == 0) setupParameters();
  if (gSystem.maximumArenas.load(std::memory_order_acquire) == 0) {
    gSystem.lock.reset();
    if (!tls::create(releaseThread)) abort();
    setUpRegionMap();
    Arena* first = Arena::create(0, gParameters.magic.load(std::memory_order_relaxed));
    if (first == nullptr) abort();
    gSystem.arenas[0].store(first, std::memory_order_release);
    gSystem.maximumArenas.store(kMaximumArenas, std::memory_order_release);
  }
  gSetupLock.release();
}

inline void ensureInitialised() {
  if (__builtin_expect(gSystem.maximumArenas.load(std::memory_order_acquire) == 0, 0)) initialise();
}

inline Arena* arenaEntry(int32_t index) { return gSystem.arenas[index].load(std::memory_order_acquire); }

int32_t arenaTableCount() {
  int32_t count = 0;
  while (count < kMaximumArenas && arenaEntry(count) != nullptr) ++count;
  return count;
}

void setBinding(intptr_t value) {
  if (!tls::store(value, value > 0 ? gSystem.caches[value - 1].load(std::memory_order_relaxed) : nullptr)) abort();
}

ThreadCache* createCache() {
  gSystem.lock.acquire();
  int slot = 0;
  while (slot < kCacheSlots && gSystem.caches[slot].load(std::memory_order_relaxed) != nullptr) ++slot;
  if (slot == kCacheSlots) {
    gSystem.lock.release();
    return nullptr;
  }
  Arena* first = arenaEntry(0);
  if (first->magic() != gParameters.magic.load(std::memory_order_relaxed)) {
    reportError(first, first);
    gSystem.lock.release();
    return nullptr;
  }
  first->lock().acquire();
  void* memory = first->allocate(kThreadCacheAllocation);
  first->lock().release();
  if (memory == nullptr) {
    gSystem.lock.release();
    return nullptr;
  }
  memset(memory, 0, kThreadCacheAllocation);
  ThreadCache* cache = static_cast<ThreadCache*>(memory);
  cache->owner = currentThreadId();
  cache->arenaIndex = static_cast<int32_t>(cache->owner % static_cast<uint32_t>(arenaTableCount()));
  gSystem.caches[slot].store(cache, std::memory_order_relaxed);
  gSystem.lock.release();
  setBinding(slot + 1);
  return cache;
}

[[gnu::noinline]] Binding bindThread() {
  if (gKeyDeleted.load(std::memory_order_acquire)) return {nullptr, 0};
  if (ThreadCache* cache = createCache()) return {cache, cache->arenaIndex};
  setBinding(-1);
  return {nullptr, 0};
}

inline Binding lookupBinding() {
  // The cache's slot was filled by this very thread, and only it clears it.
  if (ThreadCache* cache = tls::loadCache()) [[likely]]
    return {cache, cache->arenaIndex};
  intptr_t value = tls::load();
  if (value < 0) return {nullptr, static_cast<int32_t>(~value)};
  return bindThread();
}

void recordArena(ThreadCache* cache, int32_t index) {
  if (cache != nullptr) {
    cache->arenaIndex = index;
  } else if (!gKeyDeleted.load(std::memory_order_relaxed)) {
    setBinding(~static_cast<intptr_t>(index));
  }
}

// Another arena when the bound one is busy, locked: a free one after it,
// then before it, then a new one while the table has room; only when all
// 16 exist and are busy does the thread wait for its own.
[[gnu::noinline]] Arena* chooseArena(Binding binding, size_t size) {
  int32_t bound = binding.arena;
  int32_t firstEmpty = -1;
  Arena* chosen = nullptr;
  int32_t index = bound + 1;
  for (; index < kMaximumArenas; ++index) {
    Arena* arena = arenaEntry(index);
    if (arena == nullptr) {
      firstEmpty = index;
      break;
    }
    if (arena->lock().tryAcquire()) {
      chosen = arena;
      break;
    }
  }
  for (int32_t i = 0; chosen == nullptr && i < bound; ++i) {
    Arena* arena = arenaEntry(i);
    if (arena->lock().tryAcquire()) {
      chosen = arena;
      index = i;
    }
  }
  if (chosen == nullptr && firstEmpty >= 0) {
    // A large request would get a direct region anyway; sizing the arena
    // for it would leave an arena chunk that core_free's size guard ignores.
    size_t capacity = size < kDirectThreshold ? size : 0;
    Arena* created = Arena::create(capacity, gParameters.magic.load(std::memory_order_relaxed));
    if (created != nullptr) {
      gSystem.lock.acquire();
      index = firstEmpty;
      while (index < kMaximumArenas && arenaEntry(index) != nullptr) ++index;
      if (index < kMaximumArenas) {
        created->lock().acquire();
        gSystem.arenas[index].store(created, std::memory_order_release);
        gSystem.lock.release();
        chosen = created;
      } else {
        gSystem.lock.release();
        created->destroy();
      }
    }
  }
  if (chosen == nullptr) {
    index = bound;
    chosen = arenaEntry(bound);
    chosen->lock().acquire();
  }
  recordArena(binding.cache, index);
  return chosen;
}

inline Arena* lockedArena(Binding binding, size_t size) {
  Arena* arena = arenaEntry(binding.arena);
  if (arena->lock().tryAcquire()) return arena;
  return chooseArena(binding, size);
}

// Whether the heap has `address` mapped now.
inline bool mapped(const void* address) {
  RegionKind kind = regionKindOf(address);
  return kind == RegionKind::kArena || kind == RegionKind::kDirectHead || kind == RegionKind::kDirectBody;
}

// The valid arena a chunk's footer leads to, or null; `candidate` receives
// what the footer names either way (null when the footer lies outside the
// heap's memory and is not read). The chunk itself lies in mapped memory,
// so a footer in the same granule needs no lookup.
Arena* arenaOf(Chunk* chunk, const void** candidate) {
  *candidate = nullptr;
  size_t size = chunk->size();
  uintptr_t footer = reinterpret_cast<uintptr_t>(chunk) + size;
  if (footer < size) return nullptr;
  if (granuleOf(chunk) != granuleOf(reinterpret_cast<void*>(footer)) && !mapped(reinterpret_cast<void*>(footer))) {
    return nullptr;
  }
  uintptr_t named = chunk->next()->prevFoot() ^ gParameters.magic.load(std::memory_order_relaxed);
  *candidate = reinterpret_cast<const void*>(named);
  // Only an address in the table is read, so a bad footer cannot fault here.
  for (int32_t i = 0; i < kMaximumArenas; ++i) {
    Arena* arena = arenaEntry(i);
    if (arena == nullptr) break;
    if (reinterpret_cast<uintptr_t>(arena) == named) {
      return arena->magic() == gParameters.magic.load(std::memory_order_relaxed) ? arena : nullptr;
    }
  }
  return nullptr;
}

// What a pointer handed to free or reallocate is. Decided from its address
// and the region map alone, except for the first words of a direct region,
// which the map vouches are mapped.
enum class BlockClass {
  kArena,        // inside an arena region: its header may be read
  kDirect,       // the block of a live direct region
  kFreedDirect,  // the block of a direct region already given back
  kForeign,      // anything else: not one of ours, never read
};

inline BlockClass classify(const void* block) {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  if ((address & 15) != 0) return BlockClass::kForeign;
  const Chunk* chunk = reinterpret_cast<const Chunk*>(address - kChunkOverhead);
  RegionKind kind = regionKindOf(chunk);
  if (kind == RegionKind::kArena) [[likely]] {
    return BlockClass::kArena;
  }
  bool regionStart = granuleOf(chunk) == address - kChunkOverhead;
  if (kind == RegionKind::kDirectHead && regionStart && chunk->isDirect()) return BlockClass::kDirect;
  if (kind == RegionKind::kFreedDirect && regionStart) return BlockClass::kFreedDirect;
  return BlockClass::kForeign;
}

void freeChunkTo(Arena* arena, Chunk* chunk) {
  if (chunk->isDirect()) {
    arena->freeDirect(chunk);
    return;
  }
  arena->lock().acquire();
  arena->freeChunk(chunk);
  arena->lock().release();
}

void releaseThread(void* value) {
  // At thread exit: hand the cached blocks back and free the slot for the
  // next thread. Later calls of this thread run without a cache. After the
  // library unloaded, the hook does nothing (the slot's last calls).
  if (gKeyDeleted.load(std::memory_order_acquire)) return;
  intptr_t binding = reinterpret_cast<intptr_t>(value);
  int32_t arena = 0;
  if (binding > 0) {
    ThreadCache* cache = gSystem.caches[binding - 1].load(std::memory_order_relaxed);
    arena = cache->arenaIndex;
    cacheEvict(cache, 0);
    gSystem.lock.acquire();
    gSystem.caches[binding - 1].store(nullptr, std::memory_order_relaxed);
    gSystem.lock.release();
    freeToArena(cache);
  } else if (binding < 0) {
    arena = static_cast<int32_t>(~binding);
  }
  tls::store(~static_cast<intptr_t>(arena), nullptr);
}

// On unload, no thread may later run a key destructor whose code is gone.
// Runs after the library's other finalisers, which may still free blocks.
[[gnu::destructor(101)]] void deleteThreadKey() {
  if (gSystem.maximumArenas.load(std::memory_order_acquire) == 0) return;
  gKeyDeleted.store(true, std::memory_order_release);
  tls::destroy();
}

}  // namespace

void freeToArena(void* block) {
  Chunk* chunk = Chunk::of(block);
  const void* candidate;
  Arena* arena = arenaOf(chunk, &candidate);
  if (arena == nullptr) {
    reportError(candidate, chunk);
    return;
  }
  freeChunkTo(arena, chunk);
}

namespace {

// The whole of allocate, for every request the fast path below does not take.
[[gnu::noinline]] void* allocateSlow(size_t size) {
  ensureInitialised();
  if (size < sizeof(CacheEntry)) size = sizeof(CacheEntry);
  Binding binding = lookupBinding();
  if (binding.cache != nullptr && size <= kLargestCachedRequest) {
    if (void* block = cacheTake(binding.cache, size)) return block;
  }
  if (size > kMaxRequest) return nullptr;
  Arena* arena = lockedArena(binding, size);
  void* block = arena->allocate(size);
  arena->lock().release();
  return block;
}

// The whole of free, for every block the fast path below does not take.
[[gnu::noinline]] void freeSlow(void* block) {
  ensureInitialised();
  Binding binding = lookupBinding();
  if (block == nullptr) return;
  Chunk* chunk = Chunk::of(block);
  switch (classify(block)) {
    case BlockClass::kArena:
      break;
    case BlockClass::kDirect: {
      const void* candidate;
      Arena* arena = chunk->inUse() ? arenaOf(chunk, &candidate) : nullptr;
      if (arena == nullptr) {
        reportError(candidate, chunk);
        return;
      }
      arena->freeDirect(chunk);
      return;
    }
    case BlockClass::kFreedDirect:
      reportDoubleFree(block);
    case BlockClass::kForeign:
      reportError(nullptr, chunk);
      return;
  }
  size_t head = chunk->head();
  // Freeing a block clears its in-use bit, in the cache's blocks too once
  // they go back to their arena: a clear bit here is a second free.
  if ((head & kInUse) == 0) reportDoubleFree(block);
  size_t size = head & ~kFlagMask;
  if (size <= kChunkOverhead) {
    reportError(nullptr, chunk);
    return;
  }
  size_t usable = size - kChunkOverhead;
  if (binding.cache != nullptr && usable >= sizeof(CacheEntry) && usable <= kLargestCachedBlock) {
    cachePut(binding.cache, block, usable);
    return;
  }
  freeToArena(block);
}

}  // namespace

// The fast paths: a thread that has a cache (so the memory system is
// initialised) and a request the cache serves. They are leaves that save no
// registers and fall back by a tail call; everything they do not decide is
// decided again by the slow path, which holds the whole algorithm.
void* allocate(size_t size) {
  ThreadCache* cache = tls::loadCache();
  if (cache != nullptr && size <= kLargestCachedRequest) [[likely]] {
    size_t rounded = size;
    if (void* block = cacheTake(cache, rounded)) [[likely]]
      return block;
  }
  return allocateSlow(size);
}

void free(void* block) {
  ThreadCache* cache = tls::loadCache();
  // Unsigned arithmetic: no pointer is formed from a null block, whose
  // chunk address wraps beyond every region.
  uintptr_t chunk = reinterpret_cast<uintptr_t>(block) - kChunkOverhead;
  if (cache != nullptr && isArenaChunk(chunk)) [[likely]] {
    size_t index = putIndexOf(reinterpret_cast<Chunk*>(chunk)->head());
    if (index < std::size(kPutClasses.at)) [[likely]] {
      cachePutInClass(cache, block, kPutClasses.at[index]);
      return;
    }
  }
  freeSlow(block);
}

void* reallocate(void* block, size_t size) {
  if (block == nullptr) return allocate(size);
  if (size < sizeof(CacheEntry)) size = sizeof(CacheEntry);
  ensureInitialised();
  Binding binding = lookupBinding();
  Chunk* chunk = Chunk::of(block);
  BlockClass kind = classify(block);
  if (kind == BlockClass::kForeign) {
    reportError(nullptr, nullptr);
    return nullptr;
  }
  // A direct region already given back has no header left to read.
  bool inUse = kind != BlockClass::kFreedDirect && chunk->inUse() && chunk->size() > kChunkOverhead;
  bool cached = binding.cache != nullptr && size <= kLargestCachedRequest;
  if (kind == BlockClass::kArena && inUse && size <= kMaxRequest) {
    // A block that already has the size this call would give the request
    // (the cache's class size for a cached request, as a block taken from
    // the cache or the arena would have), with too little over to split
    // off, stays where it is: nothing is copied and no header changes, so
    // no lock is taken (the size is the owner's to read). The footer is
    // checked as the arena path below checks it.
    size_t want = chunkSizeFor(cached ? size_t{16} << classAbove(size) : size);
    size_t have = chunk->size();
    if (want <= have && have - want < kMinChunk) {
      const void* candidate;
      if (arenaOf(chunk, &candidate) == nullptr) {
        reportError(candidate, candidate);
        return nullptr;
      }
      return block;
    }
  }
  if (cached) {
    size_t old = inUse ? chunk->size() - kChunkOverhead : 0;
    if (void* fresh = cacheTake(binding.cache, size)) {
      memcpy(fresh, block, old < size ? old : size);
      if (old >= sizeof(CacheEntry) && old <= kLargestCachedRequest) {
        cachePut(binding.cache, block, old);
      } else if (old > 0) {
        freeToArena(block);
      }
      return fresh;
    }
  }
  // A block not in use has no contents to keep and nothing to resize.
  if (!inUse || size > kMaxRequest) return nullptr;
  const void* candidate;
  Arena* arena = arenaOf(chunk, &candidate);
  if (arena == nullptr) {
    reportError(candidate, candidate);
    return nullptr;
  }
  if (kind == BlockClass::kDirect) return arena->reallocateDirect(chunk, size);
  arena->lock().acquire();
  void* moved = arena->reallocate(chunk, size);
  arena->lock().release();
  return moved;
}

Statistics statistics() {
  ensureInitialised();
  Statistics result = {};
  for (int32_t i = 0; i < kMaximumArenas; ++i) {
    Arena* arena = arenaEntry(i);
    if (arena == nullptr) break;
    ++result.arenas;
    result.mappedBytes += arena->mappedBytes() + arena->directBytes();
    result.directBytes += arena->directBytes();
  }
  gSystem.lock.acquire();
  for (const auto& slot : gSystem.caches) {
    if (slot.load(std::memory_order_relaxed) != nullptr) ++result.cachesInUse;
  }
  gSystem.lock.release();
  return result;
}

intptr_t threadBinding() {
  ensureInitialised();
  return tls::load();
}

ThreadCache* threadCache() {
  intptr_t binding = threadBinding();
  return binding > 0 ? gSystem.caches[binding - 1].load(std::memory_order_relaxed) : nullptr;
}

int32_t threadArena() {
  intptr_t binding = threadBinding();
  if (binding == 0) return -1;
  if (binding < 0) return static_cast<int32_t>(~binding);
  return gSystem.caches[binding - 1].load(std::memory_order_relaxed)->arenaIndex;
}

Arena* arenaAt(int32_t index) {
  ensureInitialised();
  return index >= 0 && index < kMaximumArenas ? arenaEntry(index) : nullptr;
}

uintptr_t processMagic() {
  ensureInitialised();
  return gParameters.magic.load(std::memory_order_relaxed);
}

}  // namespace ryx::memory
