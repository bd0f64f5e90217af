// The per-thread binding word of the memory system and the cache pointer it
// implies, with the thread-exit hook and the few other services of the
// system that the memory system takes: the page size, a millisecond tick
// count and the fork handlers. Included by memory_system.cc alone.
//
// thread_binding_posix.h keeps both words in initial-exec thread-locals (a
// read is one load from the thread pointer) and the binding also in a
// pthread key, whose destructor is the thread-exit hook.
// thread_binding_win32.h keeps them in TlsAlloc slots: MinGW's thread_local
// is emulated (a call into libgcc that itself reads a TLS slot), so
// TlsGetValue is the shorter way there; the exit hook is a fiber-local slot
// with a callback, which runs when a thread ends.
#ifndef RYXTEXT_MEMORY_THREAD_BINDING_H_
#define RYXTEXT_MEMORY_THREAD_BINDING_H_

#include <stddef.h>
#include <stdint.h>

namespace ryx::memory {
struct ThreadCache;
}  // namespace ryx::memory

#if defined(_WIN32)
#include "memory/thread_binding_win32.h"
#else
#include "memory/thread_binding_posix.h"
#endif

#endif  // RYXTEXT_MEMORY_THREAD_BINDING_H_
