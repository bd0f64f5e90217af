// The memory system's access to virtual memory, over mmap.
#include <sys/mman.h>

#include "memory/block.h"

namespace ryx::memory {

void* mapRegion(size_t size) {
  // Aligned to the granularity, so that every granule the region map
  // records belongs to one region alone: map one granule more, then give
  // back what lies before and after the aligned part.
  size_t span = size + kGranularity;
  if (span < size) return nullptr;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  char* raw = static_cast<char*>(mapped);
  char* base = reinterpret_cast<char*>(roundUp(reinterpret_cast<uintptr_t>(raw), kGranularity));
  if (base != raw) munmap(raw, static_cast<size_t>(base - raw));
  size_t after = span - static_cast<size_t>(base - raw) - size;
  if (after != 0) munmap(base + size, after);
  return base;
}

void unmapRegion(void* base, size_t size) { munmap(base, size); }

void* mapPages(size_t size) {
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mapped == MAP_FAILED ? nullptr : mapped;
}

void unmapPages(void* base, size_t size) { munmap(base, size); }

void prefaultRegion(void* base, size_t size) {
  // Whole pages only; the first page of a direct region starts at its chunk.
  uintptr_t start = reinterpret_cast<uintptr_t>(base) & ~uintptr_t{4095};
  uintptr_t end = reinterpret_cast<uintptr_t>(base) + size;
  madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

bool resizeRegionInPlace(void* base, size_t oldSize, size_t newSize) {
  return mremap(base, oldSize, newSize, 0) != MAP_FAILED;
}

bool moveRegion(void* base, size_t oldSize, size_t newSize, void* target) {
  return mremap(base, oldSize, newSize, MREMAP_MAYMOVE | MREMAP_FIXED, target) != MAP_FAILED;
}

}  // namespace ryx::memory
