// The module's end on ELF systems: a finaliser of the shared object.
#include "core/module.h"

namespace ryx::module {

// The shared object's finaliser. glibc runs it on dlclose before this
// library's own static destructors, and at exit after every exit handler
// (including those destructors). Hence the rule in module.h: nothing the
// steps touch is a static with a destructor.
[[gnu::destructor]] static void unloadHook() { runTeardown(); }

}  // namespace ryx::module
