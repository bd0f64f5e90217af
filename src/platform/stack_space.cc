#include "platform/stack_space.h"

#include <pthread.h>
#include <stdint.h>

namespace ryx::platform {
namespace {

// The current thread's stack, [low, high); both 0 when unknown.
struct StackBounds {
  uintptr_t low = 0;
  uintptr_t high = 0;
};

StackBounds askBounds() {
  StackBounds bounds;
  pthread_attr_t attributes;
  // For the main thread glibc derives the size from RLIMIT_STACK and reads
  // /proc/self/maps, which is why the answer is kept per thread.
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return bounds;
  void* address = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address && size > 0) {
    size_t guard = 0;
    pthread_attr_getguardsize(&attributes, &guard);
    bounds.low = reinterpret_cast<uintptr_t>(address) + guard;
    bounds.high = reinterpret_cast<uintptr_t>(address) + size;
  }
  pthread_attr_destroy(&attributes);
  return bounds;
}

}  // namespace

size_t freeStackBytes() {
  // Trivially constructed, so the thread-local costs no guard on each read.
  static thread_local StackBounds bounds;
  static thread_local bool asked = false;
  if (!asked) {
    bounds = askBounds();
    asked = true;
  }
  char here = 0;
  // The address of a local stands for the stack pointer; the compiler may
  // not reason about it beyond this comparison.
  uintptr_t position = reinterpret_cast<uintptr_t>(&here);
  __asm__ volatile("" : : "r"(&here) : "memory");
  if (position <= bounds.low || position >= bounds.high) return 0;
  return position - bounds.low;
}

}  // namespace ryx::platform
