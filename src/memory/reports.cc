// The memory system's reports, the only messages the library prints.
#include <stdio.h>
#include <stdlib.h>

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

}  // namespace ryx::memory
