// How much of the calling thread's machine stack is still free: what a
// recursive matcher may use before it would run into the guard page.
#ifndef RYXTEXT_PLATFORM_STACK_SPACE_H_
#define RYXTEXT_PLATFORM_STACK_SPACE_H_

#include <stddef.h>

namespace ryx::platform {

// Bytes between the caller's frame and the low end of the current thread's
// stack (stacks grow down here). 0 when the bounds cannot be learnt, or when
// the caller runs on a stack of its own making that lies outside them (a
// coroutine, a signal stack): then nothing can be promised. The bounds are
// asked once per thread. Thread-safe.
size_t freeStackBytes();

}  // namespace ryx::platform

#endif  // RYXTEXT_PLATFORM_STACK_SPACE_H_
