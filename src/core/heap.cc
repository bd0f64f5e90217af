#include "core/heap.h"

#if defined(RYXTEXT_SYSTEM_HEAP)
#include <stdlib.h>
#else
#include "memory/memory_system.h"
#endif

namespace ryx::heap {

#if defined(RYXTEXT_SYSTEM_HEAP)

// The sanitizer build: the C allocator, whose blocks the sanitizers can see.
void* allocate(size_t size) { return ::malloc(size ? size : 1); }

void* resize(void* block, size_t size) { return ::realloc(block, size ? size : 1); }

void free(void* block) { ::free(block); }

void freeSized(void* block, size_t) { ::free(block); }

#else

// The memory system, which sizes every request of 0 up to a usable block.
void* allocate(size_t size) { return memory::allocate(size); }

void* resize(void* block, size_t size) { return memory::reallocate(block, size); }

void free(void* block) { memory::free(block); }

void freeSized(void* block, size_t) { memory::free(block); }

#endif

}  // namespace ryx::heap
