#include <windows.h>

#include "platform/lock.h"

namespace ryx::platform {
namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(NativeLock::section) &&
              alignof(CRITICAL_SECTION) <= alignof(NativeLock));
static_assert(sizeof(INIT_ONCE) == sizeof(void*));

BOOL CALLBACK initialiseSection(INIT_ONCE*, void* section, void**) {
  InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section));
  return TRUE;
}

// The critical section, initialised by the first caller of any thread.
CRITICAL_SECTION* sectionOf(NativeLock& native) {
  auto* section = reinterpret_cast<CRITICAL_SECTION*>(native.section);
  InitOnceExecuteOnce(reinterpret_cast<INIT_ONCE*>(&native.once), initialiseSection, section, nullptr);
  return section;
}

}  // namespace

void Lock::lock() { EnterCriticalSection(sectionOf(native_)); }

void Lock::unlock() { LeaveCriticalSection(sectionOf(native_)); }

// A critical section is recursive, the Lock is not: a second entry by the
// holder is undone and reported as not taken.
bool Lock::tryLock() {
  CRITICAL_SECTION* section = sectionOf(native_);
  if (!TryEnterCriticalSection(section)) return false;
  if (section->RecursionCount > 1) {
    LeaveCriticalSection(section);
    return false;
  }
  return true;
}

// Deletes the section only when a first use made it.
void Lock::close() {
  BOOL pending = FALSE;
  auto* once = reinterpret_cast<INIT_ONCE*>(&native_.once);
  if (InitOnceBeginInitialize(once, INIT_ONCE_CHECK_ONLY, &pending, nullptr) && !pending)
    DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(native_.section));
  InitOnceInitialize(once);
}

}  // namespace ryx::platform
