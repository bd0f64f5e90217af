/*
 * Serves zlib's allocations from the library heap, refusing a block whose total size would
 * overflow size_t.
 */
#include "transform/zlib_transformer.h"

#include <stdint.h>

#include "core/heap.h"

namespace ryx {

voidpf zlibAllocate(voidpf, uInt items, uInt size) {
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  return heap::allocate(static_cast<size_t>(items) * size);
}

void zlibFree(voidpf, voidpf block) { heap::free(block); }

}  // namespace ryx
