#include "memory/region_map.h"

#include <atomic>

#include "memory/block.h"

namespace ryx::memory {

constinit std::atomic<uint8_t*> gRegionRoot[kRootEntries] = {};

namespace {

static_assert(size_t{1} << kGranuleBits == kGranularity);

uint8_t* leafFor(uintptr_t granule, bool create) {
  std::atomic<uint8_t*>& entry = gRegionRoot[granule >> kLeafBits];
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

}  // namespace ryx::memory
