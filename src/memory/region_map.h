// Which address ranges the memory system has mapped, and as what, so that
// a pointer handed to free or reallocate is classified before any word of
// it is read: a foreign pointer, or the block of a direct region that was
// already given back, must not be dereferenced.
//
// Every region the heap maps is aligned to and sized in granules (1 MiB,
// kGranularity), so one entry per granule says exactly what the granule
// holds. The entries live in a two-level table over the 47-bit user address
// space: 2048 root entries of 64 GiB each, every one pointing at 65536
// one-byte entries, created on first use and never freed.
#ifndef RYXTEXT_MEMORY_REGION_MAP_H_
#define RYXTEXT_MEMORY_REGION_MAP_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>

namespace ryx::memory {

enum class RegionKind : uint8_t {
  kForeign = 0,      // not mapped by the heap (or given back since)
  kArena = 1,        // part of an arena region: chunks, the arena record, segments
  kDirectHead = 2,   // the first granule of a direct region; its chunk starts here
  kDirectBody = 3,   // a further granule of a direct region
  kFreedDirect = 4,  // the first granule of a direct region already given back
};

// Records [base, base + size) as `kind`; base and size are multiples of the
// granularity. kDirectHead marks the first granule so and the rest
// kDirectBody; kFreedDirect the first so and the rest kForeign. False only
// when the table could not grow (then nothing is recorded).
bool markRegion(const void* base, size_t size, RegionKind kind);

constexpr int kGranuleBits = 20;  // log2(kGranularity)
constexpr int kLeafBits = 16;     // granules per leaf: 65536, 64 GiB
constexpr int kAddressBits = 47;  // x86-64 user space
constexpr size_t kRootEntries = size_t{1} << (kAddressBits - kGranuleBits - kLeafBits);  // 2048
constexpr size_t kLeafEntries = size_t{1} << kLeafBits;

// Each root entry r holds its leaf's address less r << kLeafBits, so that
// the entry of granule g is the byte at gRegionRoot[g >> kLeafBits] + g and
// the hot path needs no mask. 0 means no leaf; setUpRegionMap replaces every
// 0 with the shared empty leaf, all kForeign and never written, so that
// afterwards no entry is 0. Entries go once from no leaf to a leaf and never
// change again, so readers load them without a lock; a leaf's bytes are
// relaxed atomics, ordered for their readers by however the block itself
// reached the freeing thread.
extern std::atomic<uintptr_t> gRegionRoot[kRootEntries];

// Points every root entry without a leaf at the empty leaf; the memory
// system calls it once while it initialises, before isArenaChunk is asked.
void setUpRegionMap();

// What the granule holding `address` is; never faults.
inline RegionKind regionKindOf(const void* address) {
  uintptr_t granule = reinterpret_cast<uintptr_t>(address) >> kGranuleBits;
  if (granule >= kRootEntries * kLeafEntries) return RegionKind::kForeign;
  // Acquire pairs with the leaf's publication; on x86-64 it is a plain load.
  uintptr_t leaf = gRegionRoot[granule >> kLeafBits].load(std::memory_order_acquire);
  if (leaf == 0) return RegionKind::kForeign;
  return static_cast<RegionKind>(__atomic_load_n(reinterpret_cast<uint8_t*>(leaf + granule), __ATOMIC_RELAXED));
}

// Whether `chunk` is 16-byte aligned and lies in an arena region; never
// faults once the map is set up. Free's hot path asks this (its thread has
// a cache, so the memory system is initialised): one mask tests the
// alignment and the user address space at once (a null block's chunk
// address wraps beyond it), and every root entry leads to a leaf.
inline bool isArenaChunk(uintptr_t chunk) {
  constexpr uintptr_t kOutside = ~((uintptr_t{1} << kAddressBits) - 1) | 15;
  if ((chunk & kOutside) != 0) return false;
  uintptr_t leaf = gRegionRoot[chunk >> (kGranuleBits + kLeafBits)].load(std::memory_order_acquire);
  uint8_t kind = __atomic_load_n(reinterpret_cast<uint8_t*>(leaf + (chunk >> kGranuleBits)), __ATOMIC_RELAXED);
  return kind == static_cast<uint8_t>(RegionKind::kArena);
}

// The start of the granule holding `address`.
inline uintptr_t granuleOf(const void* address) {
  return reinterpret_cast<uintptr_t>(address) & ~(uintptr_t{0x100000} - 1);
}

}  // namespace ryx::memory

#endif  // RYXTEXT_MEMORY_REGION_MAP_H_
