// The mutual-exclusion lock: a pthread mutex (lock.cc), or on Windows a
// critical section (lock_win32.cc).
#ifndef RYXTEXT_PLATFORM_LOCK_H_
#define RYXTEXT_PLATFORM_LOCK_H_

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace ryx::platform {

// The lock's state. A critical section cannot be constant-initialised, so
// on Windows it is made on first use under a one-time initialisation; its
// storage is declared here without <windows.h> (lock_win32.cc checks the
// size and alignment against CRITICAL_SECTION and INIT_ONCE).
#if defined(_WIN32)
struct NativeLock {
  void* once = nullptr;                       // INIT_ONCE
  alignas(8) unsigned char section[40] = {};  // CRITICAL_SECTION
};
#else
struct NativeLock {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};
#endif

// A non-recursive mutex. Constant-initialised, so a static Lock needs no
// constructor to run and is usable during load; it has no destructor (a
// default mutex holds no resource on Linux; a critical section that is not
// deleted holds none either once the process detaches). Not copyable.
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
  // Gives the lock's system object back (DeleteCriticalSection, or
  // pthread_mutex_destroy) and returns it to its constant-initialised
  // state, so that a later use makes it anew. Only while no thread holds or
  // waits for it: the module teardown's last stage.
  void close();

 private:
  NativeLock native_;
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
