// The thread services of the spin locks on Windows. GetCurrentThreadId
// reads the thread's own block, so no copy is kept.
#include <windows.h>

#include "memory/spin_lock.h"

namespace ryx::memory {

uint32_t currentThreadId() { return GetCurrentThreadId(); }

void forgetThreadId() {}

void yieldThread() { SleepEx(0, FALSE); }

}  // namespace ryx::memory
