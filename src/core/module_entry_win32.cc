// The module's end on Windows: the DLL's entry on process detach. The C
// run-time calls it before it runs the library's static destructors, so
// the teardown releases the shared objects first, as on the other
// platforms. A process that is ending (reserved non-null) still detaches
// the DLL in order here: no other thread is left, and the teardown takes
// no lock that one of them could have held but the library's own.
#include <windows.h>

#include "core/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_DETACH) ryx::module::runTeardown();
  return TRUE;
}
