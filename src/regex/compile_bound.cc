#include "regex/compile_bound.h"

#include <pcre.h>

#include <atomic>

#include "core/module.h"
#include "platform/lock.h"
#include "platform/stack_space.h"

namespace ryx {
namespace {

using Guard = int (*)();

// The bound of the compile running on this thread; null outside the
// library's compiles. Trivially constructed: no guard on each read.
thread_local CompileBound* currentBound = nullptr;

// The hooks found in place when ours went in: asked for compiles that are
// not the library's.
std::atomic<Guard> previous8{nullptr};
std::atomic<Guard> previous16{nullptr};

int answer(Guard previous) {
  CompileBound* bound = currentBound;
  if (!bound) return previous ? previous() : 0;
  return bound->admitLevel() ? 0 : 1;
}

int guard8() { return answer(previous8.load(std::memory_order_acquire)); }
int guard16() { return answer(previous16.load(std::memory_order_acquire)); }

platform::Lock installLock;
bool teardownRegistered = false;  // under installLock

// At unload the hooks go back to what was there, should libpcre outlive
// this library in the process.
void restoreHooks(module::TeardownLink*) {
  if (__atomic_load_n(&pcre_stack_guard, __ATOMIC_ACQUIRE) == &guard8)
    __atomic_store_n(&pcre_stack_guard, previous8.load(std::memory_order_acquire), __ATOMIC_RELEASE);
  if (__atomic_load_n(&pcre16_stack_guard, __ATOMIC_ACQUIRE) == &guard16)
    __atomic_store_n(&pcre16_stack_guard, previous16.load(std::memory_order_acquire), __ATOMIC_RELEASE);
}
module::TeardownLink restoreLink{restoreHooks, nullptr};

// Puts our hooks in place, keeping the ones there; again if something has
// replaced them since.
void installHooks() {
  if (__atomic_load_n(&pcre_stack_guard, __ATOMIC_ACQUIRE) == &guard8 &&
      __atomic_load_n(&pcre16_stack_guard, __ATOMIC_ACQUIRE) == &guard16)
    return;
  platform::LockGuard hold(installLock);
  Guard found = __atomic_load_n(&pcre_stack_guard, __ATOMIC_ACQUIRE);
  if (found != &guard8) {
    previous8.store(found, std::memory_order_release);
    __atomic_store_n(&pcre_stack_guard, &guard8, __ATOMIC_RELEASE);
  }
  found = __atomic_load_n(&pcre16_stack_guard, __ATOMIC_ACQUIRE);
  if (found != &guard16) {
    previous16.store(found, std::memory_order_release);
    __atomic_store_n(&pcre16_stack_guard, &guard16, __ATOMIC_RELEASE);
  }
  if (!teardownRegistered) {
    module::registerTeardown(module::TeardownStage::kPlatform, &restoreLink);
    teardownRegistered = true;
  }
}

uintptr_t stackPosition() {
  char here = 0;
  uintptr_t position = reinterpret_cast<uintptr_t>(&here);
  __asm__ volatile("" : : "r"(&here) : "memory");
  return position;
}

}  // namespace

CompileBound::CompileBound() : start_(stackPosition()), outer_(currentBound) {
  installHooks();
  size_t free = platform::freeStackBytes();
  budget_ = free == 0 ? kUnknownBudget : (free > kReserve ? free - kReserve : 0);
  currentBound = this;
}

CompileBound::~CompileBound() { currentBound = outer_; }

bool CompileBound::admitLevel() {
  uintptr_t position = stackPosition();
  size_t used = start_ > position ? start_ - position : 0;
  if (used > deepest_) deepest_ = used;
  return used <= budget_;
}

}  // namespace ryx
