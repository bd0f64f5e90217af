// ryxtext memory: the process-wide heap that the library allocates from,
// handed to other modules so that blocks may be freed across modules.
//
// Blocks are 16-byte aligned. Any thread may free or resize a block that
// any other thread allocated. Blocks come only from these functions: a
// pointer from anywhere else must not be passed to core_realloc or
// core_free.
#ifndef RYXTEXT_MEMORY_H_
#define RYXTEXT_MEMORY_H_

#include <ryxtext/core.h>
#include <stdint.h>

// Returns a new block of at least `size` bytes (0 gives a usable block of
// 24), owned by the caller until it passes it to core_free; null when
// memory runs out.
RYXTEXT_API void* core_malloc(uint32_t size);
// The same entry point as core_malloc; further arguments (a debugging
// caller's file and line) are ignored.
RYXTEXT_API void* core_malloc_debug(uint32_t size, ...);

// Returns a block of at least `size` bytes holding the contents of `block`
// up to the smaller of its old and the new size; `block` is then no longer
// the caller's (it may be the same address). A null `block` behaves as
// core_malloc(size); a `size` of 0 still returns a block and does not free.
// Null when memory runs out: `block` is then untouched and still owned.
RYXTEXT_API void* core_realloc(void* block, uint32_t size);
// The same entry point as core_realloc; further arguments are ignored.
RYXTEXT_API void* core_realloc_debug(void* block, uint32_t size, ...);

// Gives `block` back to the heap; null is ignored. Freeing a block a second
// time ends the process with "Attempt to free already freed memory block %p
// - aborting!" on standard error (for a block of the thread cache when the
// frees are in a row; for any other until its memory is handed out again).
// A pointer the heap never handed out is reported on standard output
// ("Memory System Error at %p %p") and left alone, without being read;
// core_realloc reports it likewise and returns null.
RYXTEXT_API void core_free(void* block);

// Checks nothing and returns 1 for any arguments; kept for modules that
// call them around debugging code. One entry point under two names.
RYXTEXT_API int32_t core_check_ptr(...);
RYXTEXT_API int32_t core_check_heap(...);

#endif  // RYXTEXT_MEMORY_H_
