// Windows side of thread_binding.h.
#ifndef RYXTEXT_MEMORY_THREAD_BINDING_WIN32_H_
#define RYXTEXT_MEMORY_THREAD_BINDING_WIN32_H_

#include <windows.h>

namespace ryx::memory::tls {
namespace {

// Two TLS slots, binding and cache (the cache of slot binding - 1 while
// binding > 0, else null), and a fiber-local slot holding the binding too,
// whose callback is the thread-exit hook. Written once under the set-up
// lock, then only read.
DWORD gBindingIndex = TLS_OUT_OF_INDEXES;
DWORD gCacheIndex = TLS_OUT_OF_INDEXES;
DWORD gExitIndex = FLS_OUT_OF_INDEXES;
void (*gAtExit)(void*);

void NTAPI runAtExit(void* value) {
  if (value != nullptr) gAtExit(value);
}

inline bool create(void (*atExit)(void*)) {
  gAtExit = atExit;
  gBindingIndex = TlsAlloc();
  gCacheIndex = TlsAlloc();
  gExitIndex = FlsAlloc(runAtExit);
  return gBindingIndex != TLS_OUT_OF_INDEXES && gCacheIndex != TLS_OUT_OF_INDEXES && gExitIndex != FLS_OUT_OF_INDEXES;
}

// Frees the fiber-local slot, whose callback then runs once more for every
// thread that holds a value (the hook ignores those calls after unload).
inline void destroy() { FlsFree(gExitIndex); }

inline intptr_t load() { return reinterpret_cast<intptr_t>(TlsGetValue(gBindingIndex)); }
inline ThreadCache* loadCache() { return static_cast<ThreadCache*>(TlsGetValue(gCacheIndex)); }
inline bool store(intptr_t value, ThreadCache* cache) {
  return TlsSetValue(gBindingIndex, reinterpret_cast<void*>(value)) && TlsSetValue(gCacheIndex, cache) &&
         FlsSetValue(gExitIndex, reinterpret_cast<void*>(value));
}

inline size_t pageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

inline uint64_t tickCount() { return GetTickCount(); }

// No fork on Windows.
inline void onFork(void (*)(), void (*)(), void (*)()) {}

}  // namespace
}  // namespace ryx::memory::tls

#endif  // RYXTEXT_MEMORY_THREAD_BINDING_WIN32_H_
