#include "core/heap.h"

#if defined(RYXTEXT_HEAP_FAULT_INJECTION)
#include <atomic>

#include "core/heap_faults.h"
#endif

#if defined(RYXTEXT_SYSTEM_HEAP)
#include <stdlib.h>
#else
#include "memory/memory_system.h"
#endif

namespace ryx::heap {
namespace {

#if defined(RYXTEXT_SYSTEM_HEAP)

// The sanitizer build: the C allocator, whose blocks the sanitizers can see.
void* systemAllocate(size_t size) { return ::malloc(size ? size : 1); }
void* systemResize(void* block, size_t size) { return ::realloc(block, size ? size : 1); }
void systemFree(void* block) { ::free(block); }

#else

// The memory system, which sizes every request of 0 up to a usable block.
void* systemAllocate(size_t size) { return memory::allocate(size); }
void* systemResize(void* block, size_t size) { return memory::reallocate(block, size); }
void systemFree(void* block) { memory::free(block); }

#endif

#if defined(RYXTEXT_HEAP_FAULT_INJECTION)

// Relaxed: the tests that inject faults run the code under test on one
// thread; the atomics only keep other threads' use well defined.
std::atomic<int64_t> failAtCall;
std::atomic<int64_t> callCount;
std::atomic<bool> hasFailed;
std::atomic<int64_t> outstandingBlocks;

// False when this call is the one chosen to fail.
bool admit() {
  int64_t call = callCount.fetch_add(1, std::memory_order_relaxed) + 1;
  if (call != failAtCall.load(std::memory_order_relaxed)) return true;
  hasFailed.store(true, std::memory_order_relaxed);
  return false;
}
void count(int64_t delta) { outstandingBlocks.fetch_add(delta, std::memory_order_relaxed); }

#else

constexpr bool admit() { return true; }
constexpr void count(int64_t) {}

#endif

}  // namespace

void* allocate(size_t size) {
  if (!admit()) return nullptr;
  void* block = systemAllocate(size);
  if (block) count(1);
  return block;
}

void* resize(void* block, size_t size) {
  if (!admit()) return nullptr;
  void* moved = systemResize(block, size);
  if (moved && !block) count(1);
  return moved;
}

void free(void* block) {
  if (block) count(-1);
  systemFree(block);
}

void freeSized(void* block, size_t) { free(block); }

}  // namespace ryx::heap

#if defined(RYXTEXT_HEAP_FAULT_INJECTION)
namespace ryx::heap::faults {

void failAt(int64_t nth) {
  callCount.store(0, std::memory_order_relaxed);
  hasFailed.store(false, std::memory_order_relaxed);
  failAtCall.store(nth, std::memory_order_relaxed);
}
int64_t calls() { return callCount.load(std::memory_order_relaxed); }
bool failed() { return hasFailed.load(std::memory_order_relaxed); }
int64_t outstanding() { return outstandingBlocks.load(std::memory_order_relaxed); }

}  // namespace ryx::heap::faults
#endif
