// The core_ family: the memory system as other modules see it. Each
// _debug name and core_check_heap are aliases, so each pair is one function.
#include <ryxtext/memory.h>

#include "memory/memory_system.h"

void* core_malloc(uint32_t size) { return ryx::memory::allocate(size); }

void* core_realloc(void* block, uint32_t size) { return ryx::memory::reallocate(block, size); }

void core_free(void* block) { ryx::memory::free(block); }

int32_t core_check_ptr(...) { return 1; }

// The aliases take the further arguments of debugging callers, which the
// shared entry point never reads (safe in the x86-64 calling convention).
#pragma GCC diagnostic push
#if !defined(__clang__)  // clang has no such warning, and warns about the name
#pragma GCC diagnostic ignored "-Wattribute-alias"
#endif
extern "C" void* core_malloc_debug(uint32_t size, ...) __attribute__((alias("core_malloc")));
extern "C" void* core_realloc_debug(void* block, uint32_t size, ...) __attribute__((alias("core_realloc")));
extern "C" int32_t core_check_heap(...) __attribute__((alias("core_check_ptr")));
#pragma GCC diagnostic pop
