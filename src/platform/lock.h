// The mutual-exclusion lock standing in for a critical section.
#ifndef RYXTEXT_PLATFORM_LOCK_H_
#define RYXTEXT_PLATFORM_LOCK_H_

#include <pthread.h>

namespace ryx::platform {

// A non-recursive mutex over pthread. Constant-initialised, so a static Lock
// needs no constructor to run and is usable during load; it has no destructor
// (a default mutex holds no resource on Linux). Not copyable.
// Thread-safety: lock/unlock from any thread; unlock only by the holder.
class Lock {
 public:
  constexpr Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock();
  void unlock();
  // Takes the lock when it is free; true when taken.
  bool tryLock();

 private:
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

// Holds a Lock for its scope.
// Thread-safety: a guard belongs to the thread that made it.
class LockGuard {
 public:
  explicit LockGuard(Lock& lock) : lock_(lock) { lock_.lock(); }
  ~LockGuard() { lock_.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  Lock& lock_;
};

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_LOCK_H_
