// HeapAllocated: the class-level allocation operators that lead to the
// library heap. Every class the library creates with `new` derives from it
// (Object does, so every object class has them), which keeps the global
// operators out of the library.
#ifndef RYXTEXT_CORE_HEAP_ALLOCATED_H_
#define RYXTEXT_CORE_HEAP_ALLOCATED_H_

#include <stddef.h>

#include <new>

#include "core/heap.h"

namespace ryx {

// Only the nothrow form of new exists, so that `new (std::nothrow) T` is the
// one way to create and a refused block is a null result, never a throw.
// The sized delete hands the block back with the size the class knows;
// the nothrow delete is what a throwing constructor would reach (none do,
// the library has no exceptions, but the language needs it declared).
// Empty: deriving from it adds no bytes.
// Thread safety: the heap's.
class HeapAllocated {
 public:
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return heap::allocate(size); }
  static void operator delete(void* block, size_t size) noexcept { heap::freeSized(block, size); }
  static void operator delete(void* block, const std::nothrow_t&) noexcept { heap::free(block); }
  static void* operator new(size_t size) = delete;
  static void* operator new[](size_t size) = delete;
  static void* operator new[](size_t size, const std::nothrow_t&) = delete;
};

}  // namespace ryx

#endif  // RYXTEXT_CORE_HEAP_ALLOCATED_H_
