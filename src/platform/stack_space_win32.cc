#include <stdint.h>
#include <windows.h>

#include "platform/stack_space.h"

namespace ryx::platform {
namespace {

// What lies above the reserved low end that a thread can never use: the
// guard pages and the space the system keeps for handling a stack
// overflow (a few pages on x64), with room to spare.
constexpr uintptr_t kReserveBytes = 64 * 1024;

struct StackBounds {
  uintptr_t low = 0;
  uintptr_t high = 0;
};

}  // namespace

size_t freeStackBytes() {
  // Trivially constructed, so the thread-local costs no guard on each read.
  static thread_local StackBounds bounds;
  if (bounds.high == 0) {
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    bounds.low = static_cast<uintptr_t>(low) + kReserveBytes;
    bounds.high = static_cast<uintptr_t>(high);
  }
  char here = 0;
  uintptr_t position = reinterpret_cast<uintptr_t>(&here);
  __asm__ volatile("" : : "r"(&here) : "memory");
  if (position <= bounds.low || position >= bounds.high) return 0;
  return position - bounds.low;
}

}  // namespace ryx::platform
