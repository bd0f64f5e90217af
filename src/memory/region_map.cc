#include "memory/region_map.h"

#include <atomic>

#include "memory/block.h"

namespace ryx::memory {

constinit std::atomic<uintptr_t> gRegionRoot[kRootEntries] = {};

namespace {

static_assert(size_t{1} << kGranuleBits == kGranularity);

// The leaf of every root entry that has none of its own, once set up:
// zero-filled static storage that is only ever read.
alignas(4096) constinit uint8_t gEmptyLeaf[kLeafEntries] = {};

uintptr_t entryFor(const uint8_t* leaf, size_t root) { return reinterpret_cast<uintptr_t>(leaf) - (root << kLeafBits); }

// The leaf of `granule`'s root entry, or null when it has none (nor may
// create one).
uint8_t* leafFor(uintptr_t granule, bool create) {
  size_t root = granule >> kLeafBits;
  std::atomic<uintptr_t>& entry = gRegionRoot[root];
  uintptr_t current = entry.load(std::memory_order_acquire);
  uint8_t* leaf = current == 0 ? nullptr : reinterpret_cast<uint8_t*>(current + (root << kLeafBits));
  if (leaf == gEmptyLeaf) leaf = nullptr;
  if (leaf != nullptr || !create) return leaf;
  void* fresh = mapPages(kLeafEntries);
  if (fresh == nullptr) return nullptr;
  if (entry.compare_exchange_strong(current, entryFor(static_cast<uint8_t*>(fresh), root), std::memory_order_acq_rel)) {
    return static_cast<uint8_t*>(fresh);
  }
  unmapPages(fresh, kLeafEntries);  // another thread created it meanwhile
  return leafFor(granule, create);
}

}  // namespace

void setUpRegionMap() {
  for (size_t root = 0; root < kRootEntries; ++root) {
    uintptr_t none = 0;
    gRegionRoot[root].compare_exchange_strong(none, entryFor(gEmptyLeaf, root), std::memory_order_release,
                                              std::memory_order_relaxed);
  }
}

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
