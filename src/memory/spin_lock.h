// The lock of every part of the memory system: a spin lock that its owner
// may take again, yielding the processor every 64 failed attempts since the
// sections it guards are short.
#ifndef RYXTEXT_MEMORY_SPIN_LOCK_H_
#define RYXTEXT_MEMORY_SPIN_LOCK_H_

#include <stdint.h>

#include <atomic>

namespace ryx::memory {

// The thread services (system_thread.cc, system_thread_win32.cc).
// A small nonzero identifier of the calling thread (its kernel thread id).
uint32_t currentThreadId();
// In the child of a fork: its thread has a new id, to be looked up afresh.
void forgetThreadId();
// Gives the processor to another thread (sched_yield, SleepEx(0, FALSE)).
void yieldThread();

// Fields in this order: locked (0 or 1, changed only by exchange), count
// (holds by the owner), owner (thread id, 0 when free). Zero is the free
// state, so a static lock needs no constructor to run.
// Thread safety: fully thread-safe; count is touched only by the owner.
class RecursiveSpinLock {
 public:
  constexpr RecursiveSpinLock() = default;

  void acquire();
  // One round of acquire without spinning; true when now held.
  bool tryAcquire();
  void release();
  // Puts the lock into its free state; only while no thread can use it.
  void reset();
  bool heldByCurrentThread() const;

 private:
  std::atomic<int32_t> locked_{0};
  int32_t count_ = 0;
  std::atomic<uint32_t> owner_{0};
};

}  // namespace ryx::memory

#endif  // RYXTEXT_MEMORY_SPIN_LOCK_H_
