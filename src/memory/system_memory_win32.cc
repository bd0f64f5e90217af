// The memory system's access to virtual memory on Windows: VirtualAlloc
// reserves and commits read-write memory, VirtualQuery and VirtualFree give
// it back. Windows releases an allocation only whole, so giving back the
// tail of a region (trimming, shrinking a direct block) decommits it, and
// giving back a region's start releases the whole allocation; the arena
// gives back a region's start only when it gives back the region.
#include <string.h>
#include <windows.h>

#include "memory/block.h"

namespace ryx::memory {

void* mapRegion(size_t size) {
  // Aligned to the granularity, so that every granule the region map
  // records belongs to one region alone: reserve one granule more to learn
  // an aligned address, give it back and take the aligned part there. Another
  // thread may take the address meanwhile, hence a few attempts.
  size_t span = size + kGranularity;
  if (span < size) return nullptr;
  for (int attempt = 0; attempt < 8; ++attempt) {
    void* probe = VirtualAlloc(nullptr, span, MEM_RESERVE, PAGE_NOACCESS);
    if (probe == nullptr) return nullptr;
    uintptr_t aligned = roundUp(reinterpret_cast<uintptr_t>(probe), kGranularity);
    VirtualFree(probe, 0, MEM_RELEASE);
    void* base = VirtualAlloc(reinterpret_cast<void*>(aligned), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base != nullptr) return base;
  }
  return nullptr;
}

void unmapRegion(void* base, size_t size) {
  // Walk the range allocation by allocation: one that starts in it is
  // released whole; the part of one that started before it is decommitted.
  char* at = static_cast<char*>(base);
  char* end = at + size;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(at, &info, sizeof(info)) == 0) return;
    char* next = static_cast<char*>(info.BaseAddress) + info.RegionSize;
    if (info.AllocationBase == at) {
      VirtualFree(at, 0, MEM_RELEASE);
    } else if (info.State == MEM_COMMIT) {
      VirtualFree(at, static_cast<size_t>((next < end ? next : end) - at), MEM_DECOMMIT);
    }
    at = next;
  }
}

void* mapPages(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void unmapPages(void* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }

// Committing ahead brings no pages in on Windows; the copy takes the faults.
void prefaultRegion(void*, size_t) {}

bool resizeRegionInPlace(void* base, size_t oldSize, size_t newSize) {
  if (newSize > oldSize) return false;  // the reserved allocation cannot grow
  if (newSize < oldSize) unmapRegion(static_cast<char*>(base) + newSize, oldSize - newSize);
  return true;
}

bool moveRegion(void* base, size_t oldSize, size_t newSize, void* target) {
  memcpy(target, base, oldSize < newSize ? oldSize : newSize);
  unmapRegion(base, oldSize);
  return true;
}

}  // namespace ryx::memory
