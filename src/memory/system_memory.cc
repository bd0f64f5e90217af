// The memory system's reports and its access to virtual memory.
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "memory/block.h"

namespace ryx::memory {

void reportError(const void* first, const void* second) {
  fprintf(stdout, "Memory System Error at %p %p\n", first, second);
  fflush(stdout);
}

void reportFatal(const void* arena) {
  fprintf(stdout, "Fatal Memory System Error at %p\n", arena);
  fflush(stdout);
}

void reportDoubleFree(const void* block) {
  fprintf(stderr, "Attempt to free already freed memory block %p - aborting!\n", block);
  fflush(stderr);
  abort();
}

void* mapRegion(size_t size) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

void unmapRegion(void* base, size_t size) { munmap(base, size); }

void prefaultRegion(void* base, size_t size) {
  // Whole pages only; the first page of a direct region starts at its chunk.
  uintptr_t start = reinterpret_cast<uintptr_t>(base) & ~uintptr_t{4095};
  uintptr_t end = reinterpret_cast<uintptr_t>(base) + size;
  madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

void* remapRegion(void* base, size_t oldSize, size_t newSize) {
  void* moved = mremap(base, oldSize, newSize, MREMAP_MAYMOVE);
  return moved == MAP_FAILED ? nullptr : moved;
}

}  // namespace ryx::memory
