#include "platform/lock.h"

namespace ryx::platform {

// A default mutex only fails on misuse (relocking by its holder, unlocking by
// another thread), which the callers' structure rules out.
void Lock::lock() { pthread_mutex_lock(&native_.mutex); }

void Lock::unlock() { pthread_mutex_unlock(&native_.mutex); }

bool Lock::tryLock() { return pthread_mutex_trylock(&native_.mutex) == 0; }

void Lock::close() {
  pthread_mutex_destroy(&native_.mutex);
  native_.mutex = PTHREAD_MUTEX_INITIALIZER;
}

}  // namespace ryx::platform
