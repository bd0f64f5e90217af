// POSIX side of thread_binding.h.
#ifndef RYXTEXT_MEMORY_THREAD_BINDING_POSIX_H_
#define RYXTEXT_MEMORY_THREAD_BINDING_POSIX_H_

#include <pthread.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace ryx::memory::tls {
namespace {

// The key holds the binding for its destructor at thread exit; the two
// words mirror it because they are read on every call. Plain words, nothing
// to destroy, in the initial-exec model: the loader takes such variables of
// a library opened later from its static TLS reserve, gives the space back
// when the library is closed and clears them in every thread when it is
// opened again (the load and unload cycles of tests/memory/unload_test.cc).
// tCache is the cache of slot tBinding - 1 while tBinding > 0, else null.
pthread_key_t gKey;
[[gnu::tls_model("initial-exec")]] constinit thread_local intptr_t tBinding = 0;
[[gnu::tls_model("initial-exec")]] constinit thread_local ThreadCache* tCache = nullptr;

// Makes the key; `atExit` runs with the binding when a bound thread ends.
inline bool create(void (*atExit)(void*)) { return pthread_key_create(&gKey, atExit) == 0; }
// Deletes the key: no destructor runs after this.
inline void destroy() { pthread_key_delete(gKey); }

inline intptr_t load() { return tBinding; }
inline ThreadCache* loadCache() { return tCache; }
// False when the system refuses the value.
inline bool store(intptr_t value, ThreadCache* cache) {
  if (pthread_setspecific(gKey, reinterpret_cast<void*>(value)) != 0) return false;
  tBinding = value;
  tCache = cache;
  return true;
}

inline size_t pageSize() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 0;
}

inline uint64_t tickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// Every thread that initialises stores the same three handlers before
// pthread_once, racing ones too, so the words are relaxed atomics.
std::atomic<void (*)()> gPrepare, gParent, gChild;
inline void registerOnce() {
  if (pthread_atfork(gPrepare.load(std::memory_order_relaxed), gParent.load(std::memory_order_relaxed),
                     gChild.load(std::memory_order_relaxed)) != 0)
    abort();
}

// Registers the three fork handlers once per process (a forked child runs
// pthread_once anew).
inline void onFork(void (*prepare)(), void (*parent)(), void (*child)()) {
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  gPrepare.store(prepare, std::memory_order_relaxed);
  gParent.store(parent, std::memory_order_relaxed);
  gChild.store(child, std::memory_order_relaxed);
  pthread_once(&once, registerOnce);
}

}  // namespace
}  // namespace ryx::memory::tls

#endif  // RYXTEXT_MEMORY_THREAD_BINDING_POSIX_H_
