// One arena: an independent heap with its own lock, built on boundary-tag
// chunks (block.h) in regions mapped from the system in 1 MiB units.
//
// Free chunks sit in binned lists: exact bins of 16-byte steps below 256
// bytes, above that four bins per power of two; a bitmap of non-empty bins
// finds the smallest bin that surely fits. Free neighbours always coalesce,
// so no two free chunks touch. Each region ends in a 16-byte fence chunk
// marked in use. Requests of 256 KiB or more that no free chunk can serve
// get a direct region of their own, unmapped again on free.
#ifndef RYXTEXT_MEMORY_ARENA_H_
#define RYXTEXT_MEMORY_ARENA_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "memory/block.h"
#include "memory/spin_lock.h"

namespace ryx::memory {

// A mapped region of an arena. It sits right before the region's first
// chunk; the arena's own record sits before the first region's segment.
// Thread safety: under the arena's lock.
struct Segment {
  char* base;
  size_t size;
  Segment* next;
  Segment* prev;
};
static_assert(sizeof(Segment) % 16 == 0);

// Thread safety: every operation except create, the direct-region ones and
// the statistics runs with lock() held by the caller.
class Arena {
 public:
  // A new arena whose first region holds at least `capacity` free bytes
  // (0: one granularity unit); null when the system refuses or it overflows.
  static Arena* create(size_t capacity, uintptr_t magic);
  // Unmaps every region; only for an arena that no block belongs to.
  void destroy();

  RecursiveSpinLock& lock() { return lock_; }
  uintptr_t magic() const { return magic_; }
  // The footer word of every chunk of this arena.
  size_t footer() const { return reinterpret_cast<uintptr_t>(this) ^ magic_; }

  // A block of at least n usable bytes (n <= kMaxRequest), or null.
  void* allocate(size_t n);
  // Frees an in-use chunk of this arena that is not direct.
  void freeChunk(Chunk* chunk);
  // Resizes an in-use chunk of this arena that is not direct: in place when
  // it shrinks or the next chunk is free and large enough, else by moving.
  void* reallocate(Chunk* chunk, size_t n);

  // Direct regions need no lock: they share nothing with other chunks.
  void freeDirect(Chunk* chunk);
  // Resizes a direct chunk; takes the lock itself if it moves into the arena.
  void* reallocateDirect(Chunk* chunk, size_t n);

  // Bytes mapped by this arena's regions and by its direct regions.
  size_t mappedBytes() const { return mappedBytes_.load(std::memory_order_relaxed); }
  size_t directBytes() const { return directBytes_.load(std::memory_order_relaxed); }

 private:
  static constexpr int kBinCount = 176;
  static constexpr int kMapWords = (kBinCount + 63) / 64;

  Arena(uintptr_t magic) : magic_(magic) {}
  static int binIndex(size_t size);
  void insertFree(Chunk* chunk);
  // Whether the free chunk's neighbours in bin `index` link back to it.
  bool linked(const Chunk* chunk, int index) const;
  // Unlinks a free chunk; false (and a report) when its links are damaged.
  bool unlinkFree(Chunk* chunk);
  // The first bin at or above `index` that holds a chunk, or kBinCount.
  int nextNonEmptyBin(int index) const;
  Chunk* findFit(size_t size);
  // Marks the free, unlinked `chunk` in use with `size` bytes, freeing the rest.
  void useChunk(Chunk* chunk, size_t size);
  // Cuts an in-use chunk down to `size`, freeing the tail when it is large enough.
  void shrinkInUse(Chunk* chunk, size_t size);
  void* allocateDirect(size_t n);
  // Gives a direct region of oldSize bytes newSize bytes, in place or moved;
  // the region's chunk afterwards, or null (the old one untouched).
  Chunk* resizeDirect(Chunk* chunk, size_t oldSize, size_t newSize);
  bool addRegion(size_t chunkSize);
  Chunk* initSegment(Segment* segment, char* base, size_t size);
  void releaseSegment(Segment* segment);
  bool segmentIsFree(Segment* segment);
  // Unmaps the tail of the region ending after the free `chunk`, which
  // is larger than the trim threshold; returns its new size.
  size_t trimTail(Chunk* chunk);

  uintptr_t magic_;  // the process magic; equal to it in every valid arena
  RecursiveSpinLock lock_;
  Segment* segments_ = nullptr;  // the first region's segment is the last one
  Segment* spare_ = nullptr;     // one free region kept back against map/unmap churn
  uint64_t binMap_[kMapWords] = {};
  Chunk* bins_[kBinCount] = {};
  std::atomic<size_t> mappedBytes_{0};
  std::atomic<size_t> directBytes_{0};
};

}  // namespace ryx::memory

#endif  // RYXTEXT_MEMORY_ARENA_H_
