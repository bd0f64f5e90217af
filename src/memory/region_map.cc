#include "memory/region_map.h"

#include <atomic>

#include "memory/block.h"

namespace ryx::memory {

namespace {

constexpr int kGranuleBits = 20;  // log2(kGranularity)
constexpr int kLeafBits = 16;     // granules per leaf: 65536, 64 GiB
constexpr int kAddressBits = 47;  // x86-64 user space
constexpr size_t kRootEntries = size_t{1} << (kAddressBits - kGranuleBits - kLeafBits);  // 2048
constexpr size_t kLeafEntries = size_t{1} << kLeafBits;
static_assert(size_t{1} << kGranuleBits == kGranularity);

// Entries go once from null to a leaf and never change again, so readers
// load them without a lock; a leaf's bytes are relaxed atomics, ordered for
// their readers by however the block itself reached the freeing thread.
constinit std::atomic<uint8_t*> gRoot[kRootEntries] = {};

uint8_t* leafFor(uintptr_t granule, bool create) {
  std::atomic<uint8_t*>& entry = gRoot[granule >> kLeafBits];
  uint8_t* leaf = entry.load(std::memory_order_acquire);
  if (leaf != nullptr || !create) return leaf;
  void* fresh = mapPages(kLeafEntries);
  if (fresh == nullptr) return nullptr;
  if (entry.compare_exchange_strong(leaf, static_cast<uint8_t*>(fresh), std::memory_order_acq_rel)) {
    return static_cast<uint8_t*>(fresh);
  }
  unmapPages(fresh, kLeafEntries);  // another thread created it meanwhile
  return leaf;
}

}  // namespace

bool markRegion(const void* base, size_t size, RegionKind kind) {
  uintptr_t first = reinterpret_cast<uintptr_t>(base) >> kGranuleBits;
  uintptr_t end = first + (size >> kGranuleBits);
  if (end > kRootEntries * kLeafEntries) return false;
  bool create = kind != RegionKind::kForeign && kind != RegionKind::kFreedDirect;
  // Create every leaf first, so that a failure records nothing.
  for (uintptr_t granule = first; granule < end; granule = (granule | (kLeafEntries - 1)) + 1) {
    if (leafFor(granule, create) == nullptr && create) return false;
  }
  for (uintptr_t granule = first; granule < end; ++granule) {
    uint8_t* leaf = leafFor(granule, false);
    if (leaf == nullptr) continue;  // never recorded, so already foreign
    RegionKind value = kind;
    if (granule != first) {
      if (kind == RegionKind::kDirectHead) value = RegionKind::kDirectBody;
      if (kind == RegionKind::kFreedDirect) value = RegionKind::kForeign;
    }
    __atomic_store_n(&leaf[granule & (kLeafEntries - 1)], static_cast<uint8_t>(value), __ATOMIC_RELAXED);
  }
  return true;
}

RegionKind regionKindOf(const void* address) {
  uintptr_t granule = reinterpret_cast<uintptr_t>(address) >> kGranuleBits;
  if (granule >= kRootEntries * kLeafEntries) return RegionKind::kForeign;
  uint8_t* leaf = leafFor(granule, false);
  if (leaf == nullptr) return RegionKind::kForeign;
  return static_cast<RegionKind>(__atomic_load_n(&leaf[granule & (kLeafEntries - 1)], __ATOMIC_RELAXED));
}

}  // namespace ryx::memory
