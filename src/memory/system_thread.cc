// The thread services of the spin locks: the thread id and yielding.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "memory/spin_lock.h"

namespace ryx::memory {

namespace {

// A plain word without a destructor: it neither pins the library nor needs
// teardown. The kernel id is never 0, which marks it not looked up yet.
[[gnu::tls_model("initial-exec")]] constinit thread_local uint32_t tThreadId = 0;

}  // namespace

uint32_t currentThreadId() {
  if (tThreadId == 0) tThreadId = static_cast<uint32_t>(syscall(SYS_gettid));
  return tThreadId;
}

void forgetThreadId() { tThreadId = 0; }

void yieldThread() { sched_yield(); }

}  // namespace ryx::memory
