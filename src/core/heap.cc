#include "core/heap.h"

#include <stdlib.h>

namespace ryx::heap {

// Until the memory system is wired in, and always in the sanitizer build,
// the heap is the C allocator.
void* allocate(size_t size) { return ::malloc(size ? size : 1); }

void* resize(void* block, size_t size) { return ::realloc(block, size ? size : 1); }

void free(void* block) { ::free(block); }

void freeSized(void* block, size_t) { ::free(block); }

}  // namespace ryx::heap
