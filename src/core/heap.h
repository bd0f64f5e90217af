// The library heap: every allocation of the library goes through these four
// calls, which lead to the memory system (or, in the sanitizer build, to the
// C allocator). Nothing in the library calls malloc or the global operator
// new directly.
#ifndef RYXTEXT_CORE_HEAP_H_
#define RYXTEXT_CORE_HEAP_H_

#include <stddef.h>

namespace ryx::heap {

// A block of at least `size` bytes, 16-byte aligned; null when refused.
void* allocate(size_t size);
// Resizes `block` (null: allocates), keeping its bytes up to the smaller
// size; null when refused, in which case the old block stays valid.
void* resize(void* block, size_t size);
// Returns a block to the heap; null is ignored.
void free(void* block);
// As free, for blocks whose size the caller knows.
void freeSized(void* block, size_t size);

}  // namespace ryx::heap

#endif  // RYXTEXT_CORE_HEAP_H_
