// The block format shared by the arenas, the thread caches and the exports.
//
// A chunk C spans [C, C + size). Its first word (prevFoot) belongs to the
// chunk before it: that chunk's footer (arena address XOR magic) while it is
// in use, its size while it is free. The second word is the header: the
// size (a multiple of 16) | kPrevInUse | kInUse. The block handed out is
// C + 16, 16-byte aligned, with size - 16 usable bytes, so the footer of an
// in-use chunk is the prevFoot word of the chunk after it.
#ifndef RYXTEXT_MEMORY_BLOCK_H_
#define RYXTEXT_MEMORY_BLOCK_H_

#include <stddef.h>
#include <stdint.h>

namespace ryx::memory {

constexpr size_t kPrevInUse = 1;  // header bit 0: the chunk before is in use
constexpr size_t kInUse = 2;      // header bit 1: this chunk is in use
constexpr size_t kFlagMask = 15;  // the low bits of a header that are not size
constexpr size_t kChunkOverhead = 16;
constexpr size_t kMinChunk = 32;
// Requests above this are refused; it keeps chunk arithmetic from wrapping.
constexpr size_t kMaxRequest = size_t{1} << 46;

constexpr size_t kGranularity = 0x100000;     // arenas map memory in 1 MiB units
constexpr size_t kDirectThreshold = 0x40000;  // 256 KiB: may get a region of its own
constexpr size_t kTrimThreshold = 0x200000;   // free tail above 2 MiB is unmapped

// prevFoot of the first chunk of a region, which has no chunk before it.
// Footers have bits 0-2 clear and bit 3 set; sizes have bits 0-3 clear.
constexpr size_t kFirstChunkMark = 2;
// prevFoot of a chunk that is a direct region of its own.
constexpr size_t kDirectMark = 1;

// The two boundary words are read and written as relaxed atomics: the
// owner of a block reads its header (the size, which only it changes) and
// its prevFoot without the arena lock, while a neighbour's free or split
// under the lock flips the header's kPrevInUse bit or rewrites prevFoot.
// Thread safety: the owner of an in-use block, else the arena lock holder.
struct Chunk {
  size_t prevFootWord;
  size_t headWord;
  Chunk* fd;  // free chunks only: next in the bin
  Chunk* bk;  // free chunks only: previous in the bin

  size_t head() const { return __atomic_load_n(&headWord, __ATOMIC_RELAXED); }
  void setHead(size_t word) { __atomic_store_n(&headWord, word, __ATOMIC_RELAXED); }
  size_t prevFoot() const { return __atomic_load_n(&prevFootWord, __ATOMIC_RELAXED); }
  void setPrevFoot(size_t word) { __atomic_store_n(&prevFootWord, word, __ATOMIC_RELAXED); }
  size_t size() const { return head() & ~kFlagMask; }
  bool inUse() const { return (head() & kInUse) != 0; }
  bool prevInUse() const { return (head() & kPrevInUse) != 0; }
  bool isDirect() const { return prevFoot() == kDirectMark; }
  Chunk* at(size_t offset) { return reinterpret_cast<Chunk*>(reinterpret_cast<char*>(this) + offset); }
  Chunk* next() { return at(size()); }
  void* block() { return reinterpret_cast<char*>(this) + kChunkOverhead; }
  static Chunk* of(void* block) { return reinterpret_cast<Chunk*>(static_cast<char*>(block) - kChunkOverhead); }
};

// The chunk size serving a request of n bytes: (n + 31) rounded down to 16,
// at least 32. n must not exceed kMaxRequest.
constexpr size_t chunkSizeFor(size_t n) {
  size_t size = (n + kChunkOverhead + 15) & ~size_t{15};
  return size < kMinChunk ? kMinChunk : size;
}

constexpr size_t roundUp(size_t value, size_t unit) { return (value + unit - 1) & ~(unit - 1); }

// Reports of damage and misuse; the caller decides what happens next.
void reportError(const void* first, const void* second);
void reportFatal(const void* arena);
[[noreturn]] void reportDoubleFree(const void* block);

// Maps `size` bytes (a multiple of kGranularity) of zeroed read-write
// memory aligned to kGranularity (null on failure), and gives a mapping back.
void* mapRegion(size_t size);
void unmapRegion(void* base, size_t size);
// Maps `size` bytes (a multiple of the page size) of zeroed read-write
// memory with no alignment beyond the page, and gives such a mapping back.
void* mapPages(size_t size);
void unmapPages(void* base, size_t size);
// Makes the pages of [base, base + size) present and writable ahead of a
// copy into them, where the system offers that; else does nothing.
void prefaultRegion(void* base, size_t size);
// Grows or shrinks a mapping where it is, keeping its bytes; false when the
// space after it is taken (shrinking always succeeds).
bool resizeRegionInPlace(void* base, size_t oldSize, size_t newSize);
// Moves a mapping with its bytes onto `target`, a mapping of newSize bytes
// that it replaces; false (both left as they were) on failure.
bool moveRegion(void* base, size_t oldSize, size_t newSize, void* target);

}  // namespace ryx::memory

#endif  // RYXTEXT_MEMORY_BLOCK_H_
