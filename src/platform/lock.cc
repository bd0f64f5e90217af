#include "platform/lock.h"

namespace ryx::platform {

// A default mutex only fails on misuse (relocking by its holder, unlocking by
// another thread), which the callers' structure rules out.
void Lock::lock() { pthread_mutex_lock(&mutex_); }

void Lock::unlock() { pthread_mutex_unlock(&mutex_); }

bool Lock::tryLock() { return pthread_mutex_trylock(&mutex_) == 0; }

}  // namespace ryx::platform
