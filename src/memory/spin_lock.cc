#include "memory/spin_lock.h"

namespace ryx::memory {

bool RecursiveSpinLock::tryAcquire() {
  uint32_t self = currentThreadId();
  // Only the owner itself can have stored its own id, and only it clears it.
  if (locked_.load(std::memory_order_relaxed) != 0 && owner_.load(std::memory_order_relaxed) == self) {
    ++count_;
    return true;
  }
  if (locked_.load(std::memory_order_relaxed) == 0 && locked_.exchange(1, std::memory_order_acquire) == 0) {
    owner_.store(self, std::memory_order_relaxed);
    count_ = 1;
    return true;
  }
  return false;
}

void RecursiveSpinLock::acquire() {
  uint32_t failures = 0;
  while (!tryAcquire()) {
    if ((++failures & 63) == 0) {
      yieldThread();
    } else {
      __builtin_ia32_pause();
    }
  }
}

void RecursiveSpinLock::release() {
  if (--count_ == 0) {
    owner_.store(0, std::memory_order_relaxed);
    // A release store is the atomic exchange's effect at a fraction of its
    // cost: nobody needs the old value, which is 1.
    locked_.store(0, std::memory_order_release);
  }
}

void RecursiveSpinLock::reset() {
  count_ = 0;
  owner_.store(0, std::memory_order_relaxed);
  locked_.store(0, std::memory_order_release);
}

bool RecursiveSpinLock::heldByCurrentThread() const {
  return locked_.load(std::memory_order_relaxed) != 0 && owner_.load(std::memory_order_relaxed) == currentThreadId();
}

}  // namespace ryx::memory
