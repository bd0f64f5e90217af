/*
 * Hands out blocks from mapped regions cut into chunks that lie end to end. Free chunks sit in
 * lists by size (bins_), with a bit in binMap_ for each list that is not empty. allocate takes a
 * fitting chunk and splits it, or maps more memory; freeChunk merges a chunk with its free
 * neighbours and may give a region or its tail back. Large requests that no free chunk fits get a
 * region of their own. The lists are changed without locking, so lock_ must be held around the
 * chunk calls; reallocateDirect takes it itself.
 */
#include "memory/arena.h"

#include <string.h>

#include <new>

#include "memory/region_map.h"

namespace ryx::memory {

namespace {

constexpr size_t kRecordSize = roundUp(sizeof(Arena), 16);
constexpr size_t kFenceSize = 16;

}  // namespace

// The arena's record lives at the start of its own first region, followed by that region's
// Segment, the chunks and the fence. A capacity of 0 maps one granule; otherwise the region has
// room for one block of `capacity` bytes besides the overhead.
Arena* Arena::create(size_t capacity, uintptr_t magic) {
  if (capacity > kMaxRequest) return nullptr;
  size_t overhead = kRecordSize + sizeof(Segment) + kFenceSize;
  size_t size = capacity == 0 ? kGranularity : roundUp(chunkSizeFor(capacity) + overhead, kGranularity);
  char* base = static_cast<char*>(mapRegion(size));
  if (base == nullptr) return nullptr;
  if (!markRegion(base, size, RegionKind::kArena)) {
    unmapRegion(base, size);
    return nullptr;
  }
  Arena* arena = new (base) Arena(magic);
  arena->mappedBytes_.store(size, std::memory_order_relaxed);
  Segment* segment = reinterpret_cast<Segment*>(base + kRecordSize);
  arena->insertFree(arena->initSegment(segment, base, size));
  return arena;
}

// Each Segment lies inside the region it describes, so `next` is read before the unmapping. After
// the last round the arena itself is gone and no member may be touched.
void Arena::destroy() {
  // The first region, which holds this record, is the last in the list.
  for (Segment* segment = segments_; segment != nullptr;) {
    Segment* next = segment->next;
    markRegion(segment->base, segment->size, RegionKind::kForeign);
    unmapRegion(segment->base, segment->size);
    segment = next;
  }
}

// Puts the region at the front of the list and lays it out as one free chunk, which the caller
// must still pass to insertFree. The first chunk claims that its predecessor is in use, and the
// fence is an in-use chunk of size 0, so merging stops at both ends.
Chunk* Arena::initSegment(Segment* segment, char* base, size_t size) {
  segment->base = base;
  segment->size = size;
  segment->prev = nullptr;
  segment->next = segments_;
  if (segments_ != nullptr) segments_->prev = segment;
  segments_ = segment;
  Chunk* first = reinterpret_cast<Chunk*>(segment + 1);
  Chunk* fence = reinterpret_cast<Chunk*>(base + size - kFenceSize);
  size_t firstSize = static_cast<size_t>(reinterpret_cast<char*>(fence) - reinterpret_cast<char*>(first));
  first->setPrevFoot(kFirstChunkMark);
  first->setHead(firstSize | kPrevInUse);
  fence->setPrevFoot(firstSize);
  fence->setHead(kInUse);
  return first;
}

// The region's free chunk must not be in a bin when this is called, since its links go away with
// the memory.
void Arena::releaseSegment(Segment* segment) {
  if (segment->prev != nullptr) {
    segment->prev->next = segment->next;
  } else {
    segments_ = segment->next;
  }
  if (segment->next != nullptr) segment->next->prev = segment->prev;
  if (spare_ == segment) spare_ = nullptr;
  mappedBytes_.fetch_sub(segment->size, std::memory_order_relaxed);
  // The record changes before the pages go, because the same addresses may be mapped again as soon
  // as they are free.
  markRegion(segment->base, segment->size, RegionKind::kForeign);
  unmapRegion(segment->base, segment->size);
}

bool Arena::segmentIsFree(Segment* segment) {
  Chunk* first = reinterpret_cast<Chunk*>(segment + 1);
  return !first->inUse() && first->next()->size() == 0;
}

// Sizes below 256 get a bin for each 16 bytes; above, each power of two is split into four bins.
// For 320 the top bit is 8 and the next two bits are 01, giving 16 + 0 + 1 = 17; 512 gives 16 + 4
// + 0 = 20. The last bin also takes everything larger.
int Arena::binIndex(size_t size) {
  if (size < 256) return static_cast<int>(size >> 4);
  int bit = 63 - __builtin_clzll(size);
  int index = 16 + ((bit - 8) << 2) + static_cast<int>((size >> (bit - 2)) & 3);
  return index < kBinCount ? index : kBinCount - 1;
}

// The bin follows from the size in the header, so the head must be final before this call and must
// not change while the chunk is listed.
void Arena::insertFree(Chunk* chunk) {
  int index = binIndex(chunk->size());
  chunk->bk = nullptr;
  chunk->fd = bins_[index];
  if (chunk->fd != nullptr) chunk->fd->bk = chunk;
  bins_[index] = chunk;
  binMap_[index >> 6] |= uint64_t{1} << (index & 63);
}

// True when both neighbours in the list point back at the chunk; the first chunk of a list has no
// bk and is checked against the bin instead.
bool Arena::linked(const Chunk* chunk, int index) const {
  const Chunk* fd = chunk->fd;
  const Chunk* bk = chunk->bk;
  return (bk != nullptr ? bk->fd == chunk : bins_[index] == chunk) && (fd == nullptr || fd->bk == chunk);
}

// When the links do not agree, the damage is reported and, if that returns, the lists are left as
// they were. Callers then treat the chunk as not available.
bool Arena::unlinkFree(Chunk* chunk) {
  int index = binIndex(chunk->size());
  Chunk* fd = chunk->fd;
  Chunk* bk = chunk->bk;
  if (!linked(chunk, index)) {
    reportFatal(this);
    return false;
  }
  if (bk != nullptr) {
    bk->fd = fd;
  } else {
    bins_[index] = fd;
    if (fd == nullptr) binMap_[index >> 6] &= ~(uint64_t{1} << (index & 63));
  }
  if (fd != nullptr) fd->bk = bk;
  return true;
}

int Arena::nextNonEmptyBin(int index) const {
  for (int word = index >> 6; word < kMapWords; ++word) {
    uint64_t bits = binMap_[word];
    // Drops the bins below `index` in its own word: for index 70 that is word 1 with bits 0 to 5
    // cleared, so bin 70 is the first one considered.
    if (word == index >> 6) bits &= ~uint64_t{0} << (index & 63);
    if (bits != 0) return word * 64 + __builtin_ctzll(bits);
  }
  return kBinCount;
}

Chunk* Arena::findFit(size_t size) {
  int index = binIndex(size);
  // Below 256 bytes a bin holds one size; above, its chunks span a range,
  // so look a little way along the list before moving to a larger bin,
  // whose every chunk fits. A damaged chunk ends the walk of its list.
  int scanned = 0;
  // A chunk of 912 bytes shares bin 23 (896 to 1023) with a request for 1008 but is too small for
  // it, hence the size test.
  for (Chunk* chunk = bins_[index]; chunk != nullptr && scanned < 32; chunk = chunk->fd, ++scanned) {
    if (chunk->size() >= size) {
      if (unlinkFree(chunk)) return chunk;
      break;
    }
  }
  for (int bin = nextNonEmptyBin(index + 1); bin < kBinCount; bin = nextNonEmptyBin(bin + 1)) {
    Chunk* chunk = bins_[bin];
    if (unlinkFree(chunk)) return chunk;
  }
  return nullptr;
}

// Expects a chunk already taken out of its bin. The header is written before the last line because
// next() depends on the new size. The word before the following chunk holds footer() while a chunk
// is in use and the chunk's size while it is free.
void Arena::useChunk(Chunk* chunk, size_t size) {
  size_t have = chunk->size();
  size_t prevInUse = chunk->head() & kPrevInUse;
  if (have - size >= kMinChunk) {
    Chunk* rest = chunk->at(size);
    rest->setHead((have - size) | kPrevInUse);
    rest->next()->setPrevFoot(have - size);
    insertFree(rest);
  } else {
    size = have;
    // Too little is left to stand as a chunk, so the whole chunk is handed out and its successor
    // learns that it is in use.
    chunk->at(have)->setHead(chunk->at(have)->head() | kPrevInUse);
  }
  chunk->setHead(size | kInUse | prevInUse);
  chunk->next()->setPrevFoot(footer());
}

void* Arena::allocate(size_t n) {
  size_t size = chunkSizeFor(n);
  Chunk* chunk = findFit(size);
  if (chunk == nullptr) {
    // Tried only after the bins, so a large request still uses a free chunk that fits.
    if (n >= kDirectThreshold) return allocateDirect(n);
    if (!addRegion(size)) return nullptr;
    // The new region's chunk is at least `size` long and stands first in its bin, so this search
    // finds it even when the scan limit ended the first one.
    chunk = findFit(size);
    if (chunk == nullptr) return nullptr;
  }
  useChunk(chunk, size);
  return chunk->block();
}

bool Arena::addRegion(size_t chunkSize) {
  size_t size = roundUp(chunkSize + sizeof(Segment) + kFenceSize, kGranularity);
  char* base = static_cast<char*>(mapRegion(size));
  if (base == nullptr) return false;
  if (!markRegion(base, size, RegionKind::kArena)) {
    unmapRegion(base, size);
    return false;
  }
  mappedBytes_.fetch_add(size, std::memory_order_relaxed);
  insertFree(initSegment(reinterpret_cast<Segment*>(base), base, size));
  return true;
}

// Keeps free chunks from lying side by side: a free neighbour on either side is merged in, unless
// its links are damaged. The result is listed only at the end, once its size is settled.
void Arena::freeChunk(Chunk* chunk) {
  size_t size = chunk->size();
  size_t prevInUse = chunk->head() & kPrevInUse;
  // Only a free predecessor stores its size in prevFoot, so the flag must be tested before that
  // word is used.
  if (prevInUse == 0) {
    size_t prevSize = chunk->prevFoot();
    Chunk* prev = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(chunk) - prevSize);
    if (unlinkFree(prev)) {
      // The block's own header now lies inside the merged chunk; cleared,
      // it still tells a second free of the block that it is not in use.
      chunk->setHead(size | prevInUse);
      chunk = prev;
      size += prevSize;
      prevInUse = prev->head() & kPrevInUse;
    }
  }
  Chunk* next = chunk->at(size);
  if (!next->inUse() && unlinkFree(next)) {
    size += next->size();
    next = chunk->at(size);
  }
  chunk->setHead(size | prevInUse);
  next->setPrevFoot(size);
  next->setHead(next->head() & ~kPrevInUse);
  if (next->size() == 0) {
    // The chunk ends at its region's fence.
    if (prevInUse != 0 && chunk->prevFoot() == kFirstChunkMark) {
      Segment* segment = reinterpret_cast<Segment*>(chunk) - 1;
      // The first region holds the arena's record and so is never released, only trimmed.
      if (segment->base != reinterpret_cast<char*>(this)) {
        // A whole region is free: keep one such region, give back the rest.
        if (spare_ != nullptr && spare_ != segment && segmentIsFree(spare_)) {
          releaseSegment(segment);
          return;
        }
        spare_ = segment;
      } else if (size > kTrimThreshold) {
        trimTail(chunk);
      }
    } else if (size > kTrimThreshold) {
      trimTail(chunk);
    }
  }
  insertFree(chunk);
}

// Expects a free, unlisted chunk that ends at its region's fence; the region is found by its end
// address.
size_t Arena::trimTail(Chunk* chunk) {
  char* end = reinterpret_cast<char*>(chunk) + chunk->size() + kFenceSize;
  Segment* segment = segments_;
  while (segment != nullptr && segment->base + segment->size != end) segment = segment->next;
  if (segment == nullptr) return chunk->size();
  // Keeps whole granules with room for a smallest chunk and a new fence. If those end 1.3 granules
  // into the region, two granules stay.
  size_t keep = roundUp(static_cast<size_t>(reinterpret_cast<char*>(chunk) + kMinChunk + kFenceSize - segment->base),
                        kGranularity);
  char* newEnd = segment->base + keep;
  markRegion(newEnd, static_cast<size_t>(end - newEnd), RegionKind::kForeign);
  unmapRegion(newEnd, static_cast<size_t>(end - newEnd));
  mappedBytes_.fetch_sub(static_cast<size_t>(end - newEnd), std::memory_order_relaxed);
  segment->size = keep;
  Chunk* fence = reinterpret_cast<Chunk*>(newEnd - kFenceSize);
  size_t size = static_cast<size_t>(reinterpret_cast<char*>(fence) - reinterpret_cast<char*>(chunk));
  chunk->setHead(size | (chunk->head() & kPrevInUse));
  fence->setPrevFoot(size);
  fence->setHead(kInUse);
  return size;
}

// Needs `size` to be no more than the chunk's size, as the subtraction is unsigned. The tail is
// dressed as an in-use chunk and then freed, which merges it with a free successor.
void Arena::shrinkInUse(Chunk* chunk, size_t size) {
  size_t have = chunk->size();
  if (have - size < kMinChunk) return;
  chunk->setHead(size | kInUse | (chunk->head() & kPrevInUse));
  Chunk* rest = chunk->at(size);
  rest->setPrevFoot(footer());
  rest->setHead((have - size) | kInUse | kPrevInUse);
  freeChunk(rest);
}

// Tries to stay in place, by shrinking or by growing into the next chunk, and copies only when
// neither works. On null the old block is unchanged.
void* Arena::reallocate(Chunk* chunk, size_t n) {
  size_t want = chunkSizeFor(n);
  size_t have = chunk->size();
  if (want <= have) {
    shrinkInUse(chunk, want);
    return chunk->block();
  }
  Chunk* next = chunk->next();
  if (!next->inUse()) {
    // Growing into a free neighbour whose rest stays in the same bin: the
    // rest takes over the neighbour's place in its list (the common case
    // of a buffer growing step by step at the end of a region).
    size_t nextSize = next->size();
    int index = binIndex(nextSize);
    // Example: have 96, next 5104 and want 160 leave 5040, still in the 4096 to 5119 range. The
    // links are checked here because this path does not go through unlinkFree.
    if (have + nextSize >= want + kMinChunk && binIndex(have + nextSize - want) == index && linked(next, index)) {
      size_t restSize = have + nextSize - want;
      // Saved first, because the header of `rest` may be written over the neighbour's links when
      // the growth is small.
      Chunk* fd = next->fd;
      Chunk* bk = next->bk;
      chunk->setHead(want | kInUse | (chunk->head() & kPrevInUse));
      Chunk* rest = chunk->at(want);
      rest->setPrevFoot(footer());
      rest->setHead(restSize | kPrevInUse);
      rest->fd = fd;
      rest->bk = bk;
      if (bk != nullptr) {
        bk->fd = rest;
      } else {
        bins_[index] = rest;
      }
      if (fd != nullptr) fd->bk = rest;
      rest->next()->setPrevFoot(restSize);
      return chunk->block();
    }
  }
  if (!next->inUse() && have + next->size() >= want && unlinkFree(next)) {
    size_t merged = have + next->size();
    chunk->setHead(merged | kInUse | (chunk->head() & kPrevInUse));
    Chunk* after = chunk->next();
    // The successor is first marked as following a used chunk; if shrinkInUse then splits off a
    // tail, freeing that tail clears the flag again.
    after->setHead(after->head() | kPrevInUse);
    after->setPrevFoot(footer());
    shrinkInUse(chunk, want);
    return chunk->block();
  }
  void* moved = allocate(n);
  if (moved == nullptr) return nullptr;
  // A fresh direct region would take a page fault for every page copied.
  if (Chunk::of(moved)->isDirect()) prefaultRegion(moved, have - kChunkOverhead);
  memcpy(moved, chunk->block(), have - kChunkOverhead);
  freeChunk(chunk);
  return moved;
}

void* Arena::allocateDirect(size_t n) {
  // One overhead is for the chunk's header, the other for the footer word behind it. The recorded
  // size leaves the second out, so next() lands inside the region.
  size_t size = roundUp(n + 2 * kChunkOverhead, kGranularity);
  Chunk* chunk = static_cast<Chunk*>(mapRegion(size));
  if (chunk == nullptr) return nullptr;
  if (!markRegion(chunk, size, RegionKind::kDirectHead)) {
    unmapRegion(chunk, size);
    return nullptr;
  }
  directBytes_.fetch_add(size, std::memory_order_relaxed);
  chunk->setPrevFoot(kDirectMark);
  chunk->setHead((size - kChunkOverhead) | kInUse | kPrevInUse);
  chunk->next()->setPrevFoot(footer());
  return chunk->block();
}

void Arena::freeDirect(Chunk* chunk) {
  size_t size = chunk->size() + kChunkOverhead;
  directBytes_.fetch_sub(size, std::memory_order_relaxed);
  // Recorded as given back before it is, so that a second free of the
  // block is recognised without reading the unmapped header.
  markRegion(chunk, size, RegionKind::kFreedDirect);
  unmapRegion(chunk, size);
}

// Tries to resize in place, then to move the pages to a new mapping. The header still holds the
// old size afterwards; reallocateDirect rewrites it.
Chunk* Arena::resizeDirect(Chunk* chunk, size_t oldSize, size_t newSize) {
  if (resizeRegionInPlace(chunk, oldSize, newSize)) {
    if (newSize < oldSize) {
      markRegion(reinterpret_cast<char*>(chunk) + newSize, oldSize - newSize, RegionKind::kForeign);
      return chunk;
    }
    if (markRegion(chunk, newSize, RegionKind::kDirectHead)) return chunk;
    resizeRegionInPlace(chunk, newSize, oldSize);  // cannot be recorded: undo
  }
  void* target = mapRegion(newSize);
  if (target == nullptr) return nullptr;
  // Recording can fail, so it is done while the old block is still in place.
  if (!markRegion(target, newSize, RegionKind::kDirectHead)) {
    unmapRegion(target, newSize);
    return nullptr;
  }
  if (!moveRegion(chunk, oldSize, newSize, target)) {
    markRegion(target, newSize, RegionKind::kForeign);
    unmapRegion(target, newSize);
    return nullptr;
  }
  // The old block is gone: freeing it now is freeing it twice.
  markRegion(chunk, oldSize, RegionKind::kFreedDirect);
  return static_cast<Chunk*>(target);
}

void* Arena::reallocateDirect(Chunk* chunk, size_t n) {
  size_t have = chunk->size();
  size_t want = chunkSizeFor(n);
  // A block stays put while at least half of it is used: with 2 MiB, a request for 1.5 MiB changes
  // nothing, but one for 512 KiB goes on.
  if (want <= have && want >= have / 2) return chunk->block();
  if (n >= kDirectThreshold) {
    size_t oldSize = have + kChunkOverhead;
    size_t newSize = roundUp(n + 2 * kChunkOverhead, kGranularity);
    Chunk* moved = resizeDirect(chunk, oldSize, newSize);
    if (moved == nullptr) return nullptr;
    moved->setHead((newSize - kChunkOverhead) | kInUse | kPrevInUse);
    moved->next()->setPrevFoot(footer());
    directBytes_.fetch_add(newSize - oldSize, std::memory_order_relaxed);  // wraps correctly when shrinking
    return moved->block();
  }
  // Below the threshold the block moves into an ordinary chunk. Only this step touches the bins,
  // so the caller must not already hold lock_.
  lock_.acquire();
  void* block = allocate(n);
  lock_.release();
  if (block == nullptr) return nullptr;
  memcpy(block, chunk->block(), n);
  freeDirect(chunk);
  return block;
}

}  // namespace ryx::memory
