// The module's end on Windows: the DLL's entry on process detach. The C
// run-time calls it before it runs the library's static destructors, so
// the teardown releases the shared objects first, as on the other
// platforms. When the process is ending (reserved not null) the system has
// already stopped every other thread, perhaps inside the heap with an arena
// lock held: the teardown, which frees into the heap, could then wait for
// ever, so it is left out and the system takes the memory back whole.
#include <windows.h>

#include "core/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) ryx::module::runTeardown();
  return TRUE;
}
